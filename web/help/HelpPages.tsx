// Placeholder: the help layout and pages come with the help issue.
export function HelpGuidePage() {
  return <main className="p-6">用户指南</main>;
}
export function HelpExportsPage() {
  return <main className="p-6">导出</main>;
}
export function HelpPartLibraryPage() {
  return <main className="p-6">器件库</main>;
}
export function HelpMaterialLibraryPage() {
  return <main className="p-6">材料库</main>;
}
export function HelpSettingsPage() {
  return <main className="p-6">设置与数据</main>;
}
