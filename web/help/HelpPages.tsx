// The five help pages, each rendered completely at build time.
export { GuidePage as HelpGuidePage } from "./GuidePage";
export { ExportsPage as HelpExportsPage } from "./ExportsPage";
export { PartLibraryPage as HelpPartLibraryPage } from "./PartLibraryPage";
export { MaterialLibraryPage as HelpMaterialLibraryPage } from "./MaterialLibraryPage";
export { SettingsHelpPage as HelpSettingsPage } from "./SettingsHelpPage";
