export { HelpLayout as default } from "@/help/HelpLayout";
