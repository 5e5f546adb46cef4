export { default } from "@/workspace/HomePage";
