export { default } from "@/project/WorkspacePage";
