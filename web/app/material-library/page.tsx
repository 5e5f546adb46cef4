export { default } from "@/library/MaterialLibraryPage";
