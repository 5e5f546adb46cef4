export { HelpPartLibraryPage as default } from "@/help/HelpPages";
