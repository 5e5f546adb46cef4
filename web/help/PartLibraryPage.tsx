import {
  Callout,
  Code,
  DataTable,
  HelpLink,
  Menu,
  PageTitle,
  Sections,
  StepCard,
  Steps,
  type HelpSection,
} from "./blocks";

const EXCEL_COLUMNS = [
  "Part Number",
  "Vendor Code",
  "Description",
  "Power",
  "Rjb",
  "Rjc",
  "Tj Limit",
  "Tc Limit",
  "Package Type",
  "Footprint",
  "Height",
  "Material",
  "Thermal Model Path",
] as const;

export const PART_LIBRARY_SECTIONS: readonly HelpSection[] = [
  {
    title: "可以做什么",
    body: (
      <ul>
        <li>按料号、供应商代码或描述搜索器件。</li>
        <li>添加、编辑和删除器件。</li>
        <li>从材料库为器件指定材料。</li>
        <li>为器件附加热模型文件。</li>
        <li>从 Excel 批量导入，以及导出整个器件库。</li>
      </ul>
    ),
  },
  {
    title: "工具栏",
    body: (
      <Steps>
        <StepCard title="Import from Excel">
          <p>
            读取 <Code>.xlsx</Code> 或 <Code>.xls</Code>{" "}
            文件的第一个工作表。列标题不区分大小写，并接受常见的别名，所以从其他工具导出的表格通常可以直接导入。没有料号的行会被跳过；料号已存在的行会
            <strong>覆盖</strong>已保存的记录，而不是新增一条重复记录。
          </p>
        </StepCard>
        <StepCard title="Export Library">
          <p>
            把整个器件库保存为 Excel，默认文件名 <Code>Part Library.xlsx</Code>；完成提示中提供 “Open File” 和 “Open Folder”。
          </p>
        </StepCard>
        <StepCard title="Save Template">
          <p>
            写出一个只有列标题的空工作簿，默认文件名 <Code>Library Template.xlsx</Code>，作为批量导入的起点。
          </p>
        </StepCard>
        <StepCard title="Search">
          <p>匹配料号、供应商代码和描述，不匹配封装类型、封装名或材料；“x” 按钮清除搜索。</p>
        </StepCard>
      </Steps>
    ),
  },
  {
    title: "添加或编辑器件",
    body: (
      <>
        <p>“Add New Part” 打开编辑器；行上的铅笔图标编辑该器件。</p>
        <DataTable
          head={["字段", "说明"]}
          rows={[
            ["Part Number", "必填，唯一键——以已存在的料号保存会替换该记录"],
            ["Vendor Code", "自由文本"],
            ["Description", "自由文本"],
            ["Default Power (W)", "放置实例无功耗时的默认值"],
            ["Rjb (K/W)", "结到板热阻"],
            ["Rjc (K/W)", "结到壳热阻"],
            ["Tj Limit (°C)", "最大结温"],
            ["Tc Limit (°C)", "最大壳温"],
            ["Package Type", "封装族，例如 QFN 或 BGA"],
            ["Height (mm)", "影响 3D 挤出、STEP 实体和导热垫放置"],
            ["Material", "从材料库选择"],
            ["Thermal Model", "附加热模型文件"],
          ]}
        />
        <Callout title="建议填写高度">
          <p>没有高度时，凡是需要高度的地方应用都按 1.5 mm 处理；这对小型无源器件合适，但对热相关的器件偏差很大。</p>
        </Callout>
      </>
    ),
  },
  {
    title: "材料与热模型",
    body: (
      <>
        <p>
          <strong>Material</strong> 是一个下拉列表，列出材料库中的所有材料，外加 <Code>None</Code>
          。列表在页面打开时加载，所以在另一个标签页中新增的材料，要重新加载页面后才会出现。
        </p>
        <Callout tone="warning">
          <p>
            关联保存的是材料名称本身，而不是硬引用；重命名或删除材料不会更新指向它的器件，这些器件仍保留旧名称。
          </p>
        </Callout>
        <p>
          <strong>Thermal Model</strong> 为器件附加一个文件：“Upload Model”（附加文件后显示为 “Replace
          Model”）选择文件，文件会被复制到应用的数据文件夹中，因此即使原文件被移动也仍然可用。去掉扩展名后的文件名会成为 FloEFD
          Excel 导出中的 <em>Thermal Model ID</em>。
        </p>
      </>
    ),
  },
  {
    title: "表格与分页",
    body: (
      <ul>
        <li>列依次为：Part Number、Vendor Code、Description、Power (W)、Rjb、Rjc、Material、Tj Limit、Model、Actions。</li>
        <li>“Model” 列只对有热模型的器件显示下载图标。</li>
        <li>“Actions” 中是编辑和删除按钮；删除前需要确认，且无法撤销。</li>
        <li>行按料号排序。</li>
        <li>底部的分页器显示当前器件数量，可在每页 “25”、“50” 和 “100” 行之间切换。</li>
      </ul>
    ),
  },
  {
    title: "Excel 列",
    body: (
      <>
        <p>导入、导出和模板使用同一套列顺序：</p>
        <p>
          {EXCEL_COLUMNS.map((column, i) => (
            <span key={column}>
              {i > 0 ? "、" : null}
              <Code>{column}</Code>
            </span>
          ))}
        </p>
        <Callout title="Footprint 仅用于导入">
          <p>
            <Code>Footprint</Code> 会被保存和导出，但添加/编辑对话框中没有这个字段；请通过 Excel 导入填写。
          </p>
        </Callout>
      </>
    ),
  },
  {
    title: "团队共享库",
    body: (
      <p>
        器件库保存在一个数据库文件中，文件的位置由你决定。放在共享网络盘上，所有人使用同一份数据，同事查好的器件立即可用。如何让应用指向共享位置，请参阅{" "}
        <HelpLink href="/help/settings">设置与数据</HelpLink>。
      </p>
    ),
  },
  {
    title: "故障排除",
    body: (
      <Steps>
        <StepCard title="导入报告的器件数少于表格行数">
          <p>料号为空的行会被跳过，重复的料号会合并为一条记录；请在源表格中检查这两种情况。</p>
        </StepCard>
        <StepCard title="导入的值落入错误字段">
          <p>列标题的匹配依赖可识别的名称；导出模板，把它的列标题与你的表格对照。</p>
        </StepCard>
        <StepCard title="新添加的材料不在下拉列表中">
          <p>材料列表在页面打开时加载；离开本页再回来即可。</p>
        </StepCard>
        <StepCard title="表格为空">
          <p>
            先清空搜索框；如果仍然为空，请在 <Menu>Tool &gt; Option</Menu>{" "}
            中检查数据库路径。窗口底部的状态栏显示当前数据库中的器件数量。
          </p>
        </StepCard>
        <StepCard title="库数据未进入已打开的工程">
          <p>
            匹配在导入时进行；编辑器件库之后，请使用 <Menu>Library &gt; Refresh From Library</Menu> 把新数值拉进当前工程。
          </p>
        </StepCard>
      </Steps>
    ),
  },
];

export function PartLibraryPage() {
  return (
    <>
      <PageTitle>器件库指南</PageTitle>
      <p>
        器件库保存可以重复使用的热数据：功耗、热阻、高度和材料只需录入一次，之后每个放置了该料号的项目都会自动获得这些数据。
      </p>
      <p>
        通过 <Menu>Library &gt; Components Library</Menu> 打开。
      </p>
      <Sections sections={PART_LIBRARY_SECTIONS} numbered />
    </>
  );
}
