export { HelpGuidePage as default } from "@/help/HelpPages";
