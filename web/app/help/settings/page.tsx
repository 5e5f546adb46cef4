export { HelpSettingsPage as default } from "@/help/HelpPages";
