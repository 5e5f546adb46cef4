export { HelpExportsPage as default } from "@/help/HelpPages";
