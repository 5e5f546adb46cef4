export { default } from "@/library/PartLibraryPage";
