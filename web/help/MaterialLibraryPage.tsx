import {
  Callout,
  Code,
  DataTable,
  LeadItem,
  Menu,
  PageTitle,
  Sections,
  StepCard,
  Steps,
  type HelpSection,
} from "./blocks";

/** The reference materials a new library database starts with, in the order they are inserted. */
export const BUILTIN_MATERIAL_ROWS: readonly (readonly [string, string, string, string, string])[] = [
  ["Copper", "385", "8960", "385", "0.20"],
  ["Aluminum 6061", "167", "2700", "896", "0.85"],
  ["FR-4", "0.30", "1850", "1200", "0.90"],
  ["Solder (SAC305)", "58", "7400", "230", "0.15"],
  ["Silicon", "130", "2330", "700", "0.70"],
  ["Ceramic (Alumina)", "24", "3900", "880", "0.80"],
  ["TIM-3", "3", "2500", "1000", "0.95"],
  ["TIM-6", "6", "2500", "1000", "0.95"],
  ["Via-3810", "面内 38 / 法向 10", "8900", "385", "0.35"],
  ["Typical Plastic Package", "5", "2000", "395", "0.92"],
];

export const MATERIAL_LIBRARY_SECTIONS: readonly HelpSection[] = [
  {
    title: "可以做什么",
    body: (
      <ul>
        <li>按名称或备注搜索材料。</li>
        <li>添加、编辑和删除材料。</li>
        <li>把导热系数定义为各向同性的一个值，或者分别定义面内和法向两个值。</li>
      </ul>
    ),
  },
  {
    title: "表格",
    body: (
      <ul>
        <li>列依次为：Name、k、Density、Cp、Emissivity、Notes、Actions。</li>
        <li>
          <strong>k</strong> 列对各向同性材料显示一个数，对各向异性材料按 <Code>水平/垂直</Code> 显示两个数，例如{" "}
          <Code>Via-3810</Code> 显示为 <Code>38/10</Code>。
        </li>
        <li>过长的备注会被截断，鼠标停在该行上时显示全文。</li>
        <li>搜索框在输入时按名称和备注过滤。</li>
      </ul>
    ),
  },
  {
    title: "添加或编辑材料",
    body: (
      <>
        <DataTable
          head={["字段", "说明"]}
          rows={[
            ["Name", "必填，且必须唯一"],
            [
              "Conductivity Type",
              <>
                <Code>Isotropic</Code> 或 <Code>Bidirectional</Code>
              </>,
            ],
            ["k Isotropic (W/m.K)", "各向同性模式使用"],
            ["k Horizontal (W/m.K)", "面内导热系数，双向模式使用"],
            ["k Vertical (W/m.K)", "法向导热系数，双向模式使用"],
            ["Density (kg/m3)", ""],
            ["Specific Heat (J/kg.K)", ""],
            ["Emissivity", "名义范围 0 至 1"],
            ["Notes", "自由文本，也会被搜索"],
          ]}
        />
        <p>
          <strong>Isotropic</strong> 会把两个方向的输入框置灰，所有方向使用同一个值；<strong>Bidirectional</strong>{" "}
          会把各向同性输入框置灰，分别填写面内和法向的值，这是过孔场和层状材料的常用选择。切换模式时已填写的数值会保留，不会丢失。
        </p>
        <p>再次打开材料时，模式根据保存的数值推断，而不是记住上一次的选择。</p>
        <Callout tone="warning" title="空白数值会保存为零">
          <p>只有名称会被校验；导热系数、密度、比热或发射率留空时会被保存为零，而且没有任何提示，所以请填写每一个字段。</p>
        </Callout>
      </>
    ),
  },
  {
    title: "内置材料",
    body: (
      <>
        <p>新建的数据库会预置十种参考材料，因此各项导出开箱即可使用。</p>
        <DataTable head={["名称", "k (W/m·K)", "密度 (kg/m³)", "比热 (J/kg·K)", "发射率"]} rows={BUILTIN_MATERIAL_ROWS} />
        <p>
          <Code>Via-3810</Code> 和 <Code>TIM-3</Code> 分别是热过孔导出对话框和导热垫导出对话框中默认选中的材料。
        </p>
        <Callout tone="warning" title="四种材料由应用管理">
          <p>
            <strong>TIM-3</strong>、<strong>TIM-6</strong>、<strong>Via-3810</strong> 和{" "}
            <strong>Typical Plastic Package</strong>{" "}
            会在应用每次启动时重新写入，所以对它们的修改会被还原，删除后下次启动也会重新出现。如需使用其他数值，请把材料复制为新名称，再编辑副本。
          </p>
        </Callout>
      </>
    ),
  },
  {
    title: "删除",
    body: (
      <>
        <p>垃圾桶图标会先请求确认，确认后立即删除该材料。</p>
        <Callout>
          <p>
            器件按名称引用材料，所以删除一个正在使用的材料后，相关器件会指向一个已不存在的名称；删除之后请检查器件库的 “Material” 列。
          </p>
        </Callout>
      </>
    ),
  },
  {
    title: "材料的使用场景",
    body: (
      <>
        <ul>
          <LeadItem lead="器件">器件指定的材料随器件一起进入工程。</LeadItem>
          <LeadItem lead="Thermal Via ECXML">
            材料在导出对话框中选择；双向材料写为正交各向异性，X 和 Y 使用水平值，Z 使用垂直值。
          </LeadItem>
          <LeadItem lead="Thermal Pad ECXML">同上，每次导出时选择。</LeadItem>
        </ul>
        <p>
          注意：<strong>Export ECXML</strong> 的板模型使用内置的 <Code>PCB_Default</Code> 和 <Code>Component_Default</Code>
          ，而不是本库中的材料。
        </p>
      </>
    ),
  },
  {
    title: "故障排除",
    body: (
      <Steps>
        <StepCard title="保存失败且无明确原因">
          <p>材料名称必须唯一；以已存在的名称保存新材料会被拒绝。</p>
        </StepCard>
        <StepCard title="编辑在重启后恢复原样">
          <p>你编辑的是应用管理的四种材料之一；请把它复制为其他名称，再编辑副本。</p>
        </StepCard>
        <StepCard title="k 显示一个数而预期两个">
          <p>显示取决于保存的数值：面内和法向数值相等时只显示一个数。请重新打开该材料，确认它设置为 Bidirectional。</p>
        </StepCard>
        <StepCard title="列表为空">
          <p>
            先清空搜索框；如果仍然为空，请在 <Menu>Tool &gt; Option</Menu>{" "}
            中检查数据库路径。新位置的数据库只包含十种内置材料。
          </p>
        </StepCard>
      </Steps>
    ),
  },
];

export function MaterialLibraryPage() {
  return (
    <>
      <PageTitle>材料库指南</PageTitle>
      <p>
        材料定义了器件以及热过孔和导热垫导出所使用的热属性。通过 <Menu>Library &gt; Material Library</Menu> 打开本页。
      </p>
      <Sections sections={MATERIAL_LIBRARY_SECTIONS} numbered />
    </>
  );
}
