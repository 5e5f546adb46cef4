export { HelpMaterialLibraryPage as default } from "@/help/HelpPages";
