import {
  Callout,
  Code,
  DataTable,
  Menu,
  PageTitle,
  Sections,
  StepCard,
  Steps,
  type HelpSection,
} from "./blocks";

export const EXPORTS_SECTIONS: readonly HelpSection[] = [
  {
    title: "我需要哪种导出？",
    body: (
      <>
        <DataTable
          head={["菜单项", "输出", "用途"]}
          rows={[
            ["Export IDF", <Code key="o">_cleaned_idf.zip</Code>, "清理后的 IDF 文件对，供读取 IDF 的工具使用"],
            [
              "Export ODB++",
              <>
                <Code>_floefd_odbpp</Code> 压缩包
              </>,
              "将 Rjb/Rjc 写入器件数据的 ODB++ 包",
            ],
            ["Export ECXML", <Code key="o">_cleaned.ecxml</Code>, "整板中性模型——PCB 加器件块"],
            ["Export Thermal Via ECXML", <Code key="o">_thermal_via_*.ecxml</Code>, "器件下方的过孔场块，作为独立模型"],
            ["Export Thermal Pad ECXML", <Code key="o">_thermal_pad_*.ecxml</Code>, "器件外表面的 TIM 层"],
            ["Export STEP Solid", <Code key="o">.step</Code>, "适用于 CAD 的真实实体几何"],
            ["Export FloEFD EDA Bridge (Excel)", <Code key="o">_floefd.xlsx</Code>, "FloEFD 读取的器件功耗与热阻清单"],
          ]}
        />
        <Callout title="文件保存位置">
          <p>
            除 STEP 导出外，所有文件都保存到下载文件夹，完成提示中有 “Open folder” 按钮可以直接打开该文件夹；STEP
            导出会先询问保存位置。
          </p>
        </Callout>
      </>
    ),
  },
  {
    title: "可用性",
    body: (
      <>
        <p>
          几乎所有导出对两种导入方式都适用，唯一的例外是 <strong>Export ODB++</strong>：它要求导入的压缩包仍处于加载状态。
        </p>
        <DataTable
          head={[
            "导出",
            "IDF 导入",
            "ODB++ 导入",
            <>
              重新打开的 <Code>.brevix</Code>
            </>,
          ]}
          rows={[
            ["Export IDF", "是", "是", "是"],
            ["Export ODB++", "否", "是", "否"],
            ["Export ECXML", "是", "是", "是"],
            ["Export Thermal Via ECXML", "是", "是", "是"],
            ["Export Thermal Pad ECXML", "是", "是", "是"],
            ["Export STEP Solid", "是", "是", "是"],
            ["FloEFD EDA Bridge (Excel)", "是", "是", "是"],
          ]}
        />
        <Callout tone="warning" title="仅包含激活器件">
          <p>
            除 “Export STEP Solid” 和 “Export ODB++” 外，所有导出都只包含标记为 “Active”
            的器件；导出前请在状态栏中核对激活器件的数量。
          </p>
        </Callout>
      </>
    ),
  },
  {
    title: "Export IDF",
    body: (
      <>
        <p>
          生成名为 <Code>{"<board>_cleaned_idf.zip"}</Code> 的压缩包，其中包含 <Code>{"<board>_cleaned.emn"}</Code>
          （板框、钻孔和器件布局）和 <Code>{"<board>_cleaned.emp"}</Code>（封装几何和热属性）。
        </p>
        <ul>
          <li>无论源文件用什么单位，输出始终为毫米。</li>
          <li>
            热属性按封装写入，分别为 <Code>THETA_JB</Code>、<Code>THETA_JC</Code>、<Code>POWER_OPR</Code>、
            <Code>TJ_MAX</Code> 和 <Code>TC_MAX</Code>，每一项只在有值时写出。
          </li>
          <li>EMP 只描述有封装几何的料号，其余料号跳过。</li>
          <li>ODB++ 板子不带钻孔数据，因此它们的 EMN 没有钻孔段。</li>
        </ul>
      </>
    ),
  },
  {
    title: "Export ODB++",
    body: (
      <>
        <p>
          把导入的 ODB++ 压缩包重新打包，只保留热求解器需要的内容，并在 EDA 数据中为每个器件注入属性 <Code>rjb</Code> 和{" "}
          <Code>rjc</Code>。输出沿用输入的容器格式（输入 <Code>.zip</Code>，输出也是 <Code>.zip</Code>）。
        </p>
        <Callout tone="warning">
          <p>
            这项导出只写入 <strong>Rjb 和 Rjc</strong>，数值取自器件库；功耗、高度以及在工作区中所做的任何修改都<em>不会</em>写入
            ODB++ 输出。需要这些数据时，请使用 ECXML 或 Excel 导出。
          </p>
        </Callout>
        <p>
          只有在应用最近一次加载页面之后导入过 ODB++ 压缩包，这个菜单项才可用；重新打开已保存的 <Code>.brevix</Code>{" "}
          并不能恢复它。
        </p>
      </>
    ),
  },
  {
    title: "Export ECXML",
    body: (
      <>
        <p>
          写出 <Code>{"<board>_cleaned.ecxml"}</Code>，这是整个组件的中性 XML 模型：PCB 作为板对象，每个激活器件一个带功耗的块。
        </p>
        <ul>
          <li>
            器件尺寸取自封装，没有封装时取料号的长度和宽度（默认 2 mm），并应用旋转和面别；未设置高度时按 1.5 mm 处理。
          </li>
          <li>顶面器件坐落在板子上表面，底面器件悬挂在板子下方。</li>
          <li>
            文件中写入两种内置材料：<Code>PCB_Default</Code>（板子）和 <Code>Component_Default</Code>（器件）。
          </li>
        </ul>
        <p>
          这项导出要求 <strong>PCB 厚度大于零</strong>；导出失败时，请先设置厚度。
        </p>
      </>
    ),
  },
  {
    title: "Export Thermal Via ECXML",
    body: (
      <>
        <p>把每个器件下方的过孔场建成一个独立的块模型，可以叠加在板模型上使用。</p>
        <Steps>
          <StepCard title="步骤 1：打开对话框">
            <p>
              <Menu>Tool &gt; Export Thermal Via ECXML</Menu> 会打开一个对话框，而不是立即导出。
            </p>
          </StepCard>
          <StepCard title="步骤 2：设置选项">
            <ul>
              <li>“Component Side”：Top + Bottom、Top Only 或 Bottom Only 之一。</li>
              <li>“PCB Thickness (mm)”：预先填入工程中的值；在这里修改也会同时更新工程的厚度。</li>
              <li>
                “Material”：从材料库中选择；存在 <Code>Via-3810</Code> 时默认选中它。
              </li>
            </ul>
          </StepCard>
          <StepCard title="步骤 3：导出">
            <p>
              文件按面别过滤命名：<Code>_thermal_via_both.ecxml</Code>、<Code>_thermal_via_top.ecxml</Code> 或{" "}
              <Code>_thermal_via_bottom.ecxml</Code>。
            </p>
          </StepCard>
        </Steps>
        <p>
          <strong>几何规则：</strong>
        </p>
        <ul>
          <li>
            只要有料号在 Thermal 标签页勾选了 “Has Via”，就只为这些料号的激活器件生成块；没有任何料号勾选时，每个有封装的激活器件都生成块。对话框中有一行说明是哪一种。
          </li>
          <li>
            每个块命名为 <Code>{"TVIA_<refDes>"}</Code>，功耗为零。
          </li>
          <li>块的外形就是器件的封装轮廓，经过旋转；底面器件还会镜像。</li>
          <li>
            无论顶面还是底面器件，每个块都从板子底面向上贯穿<strong>整板厚度</strong>。
          </li>
          <li>同时有水平和垂直导热系数的材料写为正交各向异性，否则写为一个各向同性值。</li>
        </ul>
        <Callout tone="warning">
          <p>
            这项导出需要真实的封装几何，没有后备尺寸；没有封装的激活器件会被静默跳过。对于 IDF 板子，必须已经加载{" "}
            <Code>.emp</Code>。
          </p>
        </Callout>
      </>
    ),
  },
  {
    title: "Export Thermal Pad ECXML",
    body: (
      <>
        <p>在每个器件的外表面放置一层 TIM。</p>
        <p>
          对话框的选项有 “Component Side”、“Pad Thickness (mm)”（默认 1 mm，作用于所有导热垫）、“PCB Thickness (mm)” 和
          “Material”（存在 <Code>TIM-3</Code> 时默认选中它）。
        </p>
        <p>
          只要有料号勾选了 “Has TIM”，就只在这些料号的激活器件上放置导热垫，“Pad Thickness (mm)” 默认留空：每块导热垫取其料号的 “TIM
          Thickness (mm)”，填入数值则统一使用该厚度。没有任何料号勾选时，每个激活器件都放置导热垫。
        </p>
        <p>
          <strong>放置规则：</strong>
        </p>
        <ul>
          <li>
            每个块命名为 <Code>{"TPAD_<refDes>"}</Code>，功耗为零。
          </li>
          <li>
            双面导出写出两个组件 <Code>Thermal_Pads_Top</Code> 和 <Code>Thermal_Pads_Bottom</Code>，单面导出只写出对应的一个。
          </li>
          <li>顶面导热垫直接贴在器件上表面并向上延伸，底面导热垫位于器件下表面之下。</li>
          <li>
            导热垫外形随封装，没有封装时取料号的长度和宽度（默认 2 mm），因此与过孔导出不同，每个激活器件都会得到导热垫。
          </li>
          <li>所有导热垫使用同一个厚度；Thermal 标签页中按料号设置的 TIM 厚度不用于这项导出。</li>
        </ul>
      </>
    ),
  },
  {
    title: "Export STEP Solid",
    body: (
      <>
        <p>生成真实的实体几何：板子按厚度拉伸并挖出钻孔，每个器件一个实体。</p>
        <p>对话框询问要包含哪些器件：</p>
        <ul>
          <li>“All components”：工程中的所有器件，无论是否激活。</li>
          <li>
            “Current canvas visible components”：当前画布上可见的器件，遵循 “Show active only”；在 2D
            中还遵循隐藏标记和 Top/Bottom 面别过滤。
          </li>
        </ul>
        <p>
          然后选择 <Code>.step</Code>{" "}
          文件的保存位置。板子和器件分别命名并着色，在 CAD 中容易区分；有封装轮廓的器件按轮廓拉伸，否则是简单的方块；圆弧和圆保持为真实曲线。
        </p>
      </>
    ),
  },
  {
    title: "Export FloEFD EDA Bridge (Excel)",
    body: (
      <>
        <p>
          写出 <Code>{"<board>_floefd.xlsx"}</Code>，只有一个工作表 “Active Components”：每个激活器件一行，表头下方有一行单位。
        </p>
        <DataTable
          head={["列", "来源", "为空时的默认值"]}
          rows={[
            ["Reference Designator", "器件位号", "—"],
            ["Thermal Model ID", "器件库中的热模型文件名", "空白"],
            [
              "Model Type",
              <>
                Rjb 和 Rjc 均存在时为 <Code>2Resistor</Code>，否则 <Code>Simple</Code>
              </>,
              "—",
            ],
            [
              "Filtered",
              <>
                始终为 <Code>0</Code>
              </>,
              "—",
            ],
            ["Max T. Junction", "料号 Tj Limit", "90"],
            ["Max T. Case", "料号 Tc Limit", "75"],
            ["Resistance J/B", "料号 Rjb", "1e10"],
            ["Resistance J/C", "料号 Rjc", "1e10"],
            ["Power", "实例功耗", "0"],
          ]}
        />
        <Callout>
          <p>默认的超大热阻表示器件在热上是绝缘的，这样缺失的数据会在求解器中显现出来。</p>
        </Callout>
      </>
    ),
  },
  {
    title: "Diagnostics",
    body: (
      <>
        <p>
          <Menu>Tool &gt; Diagnostics</Menu> 打开解析板子时发现的全部问题的报告；ODB++
          导入之后它也会自动打开。报告头部按严重程度统计问题数量，随后是导入的元数据和问题列表；每个问题显示来源（“EMN”、“EMP” 或
          “ODB”）、严重程度和代码，IDF 问题还显示段名和行号。
        </p>
        <ul>
          <li>
            <strong>IDF 报告</strong>包含 IDF 版本、生成工具、单位、器件和封装数量，并把 EMN 和 EMP 的问题分开列出。
          </li>
          <li>
            <strong>ODB++ 报告</strong>
            包含压缩包的条目数、匹配到的布局文件、层叠各层、板子尺寸和厚度、所用的旋转模式，以及直接读到、由器件库推出和仍然缺失的器件高度数量。
          </li>
        </ul>
        <p>底部的 “Export JSON” 保存整份报告，便于分享或存档。</p>
      </>
    ),
  },
  {
    title: "故障排除",
    body: (
      <Steps>
        <StepCard title="ECXML 导出提示无法生成模型">
          <p>几乎总是因为 PCB 厚度为零，或者没有激活的器件；请在状态栏或层叠编辑器中设置厚度，并核对激活器件数量。</p>
        </StepCard>
        <StepCard title="部分器件缺少热过孔块">
          <p>
            这些器件没有封装几何，或者封装的宽度或高度为零；请确认已加载 <Code>.emp</Code>
            ，并在 3D 视图中查看它们：显示为普通小方块的器件没有真实封装。
          </p>
        </StepCard>
        <StepCard title="导出的功耗值全为零">
          <p>
            功耗按实例设置；请在 Instance 标签页中填写，或者在 Part 标签页中设置默认值后使用{" "}
            <Menu>Library &gt; Refresh From Library</Menu>。
          </p>
        </StepCard>
        <StepCard title="导出中缺少某个器件">
          <p>请确认它标记为 “Active”；Hide/Visible 标记不影响导出，Active 才影响。</p>
        </StepCard>
        <StepCard title="Export ODB++ 呈灰色不可用">
          <p>
            它要求在应用最近一次加载页面之后导入过 ODB++ 压缩包；重新打开已保存的工程并不能恢复这一条件，请重新导入压缩包。
          </p>
        </StepCard>
      </Steps>
    ),
  },
];

export function ExportsPage() {
  return (
    <>
      <PageTitle>导出指南</PageTitle>
      <p>
        本页介绍的所有功能都在 <strong>Tool</strong> 菜单中，导出针对的是工作区中当前打开的板子。
      </p>
      <Sections sections={EXPORTS_SECTIONS} numbered />
    </>
  );
}
