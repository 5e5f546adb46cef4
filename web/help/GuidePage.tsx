import { EDITION } from "@/shell/edition";
import {
  Callout,
  Code,
  DataTable,
  HelpLink,
  Lead,
  LeadItem,
  Menu,
  PageTitle,
  Sections,
  ShortcutTable,
  StepCard,
  Steps,
  Subsection,
  WorkflowFigure,
  type HelpSection,
} from "./blocks";
import { WebsiteLink } from "./WebsiteLink";

const product = EDITION.productName;

export const GUIDE_SECTIONS: readonly HelpSection[] = [
  {
    title: "总体介绍",
    body: (
      <>
        <p>{product} 把 PCB 设计文件转换成干净的数据，可以直接送进热仿真软件。</p>
        <p>
          从 ECAD 导出的板级文件导入 FloEFD 时往往很慢，或者带进大量对热仿真毫无用处的细节，让模型变得臃肿；器件功耗也只能一个个手工填写。
          <strong>{product}</strong> 替你完成这些工作。
        </p>
        <p>它是一个独立的桌面程序，双击即可运行，无需安装；所有数据都保存在你自己的电脑上。</p>
        <Subsection title="工作流程">
          <WorkflowFigure />
          <p>
            工具导入 IDF 和 ODB++ 文件，按料号在器件库中匹配，补全热参数，再导出 ECXML、STEP 和 FloEFD Excel。
          </p>
        </Subsection>
        <Subsection title="适用于谁">
          <p>下面的条件符合得越多，它为你节省的时间就越多：</p>
          <ul>
            <LeadItem lead="板上器件多">成千上万个器件，靠手工整理既慢又容易出错。</LeadItem>
            <LeadItem lead="公司的器件命名有规范">料号统一，器件库的命中率就高，大部分数据可以自动带出。</LeadItem>
            <LeadItem lead="项目之间器件重复率高">器件库一次录入、跨项目复用，共用的器件越多越划算。</LeadItem>
            <LeadItem lead="用 FloEFD 这类工具做仿真">导出遵循 IDF、ECXML、STEP 和 FloEFD Excel 接口，可以直接读入。</LeadItem>
            <LeadItem lead="团队里不止一个人做热仿真">把器件库放在共享盘上，所有人使用同一份数据。</LeadItem>
          </ul>
          <p>
            如果板上只有几十个器件、功耗只有毫瓦级，或者上游 ECAD 无法导出 IDF 或 ODB++，这个工具的帮助就不大。
          </p>
        </Subsection>
        <Subsection title="能导入什么">
          <p>
            PCB 布局工程师导出的 IDF（<Code>.emn</Code>、<Code>.emp</Code>）或 ODB++ 文件。
          </p>
        </Subsection>
        <Subsection title="导进来之后你能看到什么">
          <p>
            <strong>2D 和 3D 两种视图</strong>，随时可以切换，显示板子、器件位置、名称和位号。
          </p>
          <p>常用操作：</p>
          <ul>
            <li>滚轮缩放，左键拖动框选，按 <Code>F</Code> 适应整块板子；</li>
            <li>
              按 <Code>V</Code> 缩放到选中的器件；
            </li>
            <li>
              在 3D 中按 <Code>X</Code> / <Code>Y</Code> / <Code>Z</Code> 切换轴向视图，加 <Code>Shift</Code> 看反面。
            </li>
          </ul>
          <p>
            视图旁边是<strong>器件列表</strong>，按位号排序，可以按位号或料号搜索，也可以只显示器件库中已有的器件。单击选中器件后，可以在面板中编辑它的属性（功耗、是否参与仿真）。
          </p>
          <p>
            板子厚度可以手工修正（导出的厚度常常是随意填写的，或者累加得不准确）；层叠编辑器通过{" "}
            <Menu>Tool &gt; PCB Stackup Editor</Menu> 打开。
          </p>
        </Subsection>
        <Subsection title="器件库和材料库">
          <p>热数据只需录入一次，之后的每个项目都会自动填入。</p>
          <ul>
            <li>
              <strong>器件库</strong>（<Menu>Library &gt; Components Library</Menu>）：料号、封装、高度，热参数 Rja / Rjb /
              Rjc、Tj 限值和 Tc 限值，指定的材料，以及附加的详细热模型文件；支持用模板文件从 Excel 批量导入，也可以把器件库导出到
              Excel。
            </li>
            <li>
              <strong>材料库</strong>（<Menu>Library &gt; Material Library</Menu>
              ）：导热系数、密度、比热和发射率；各向同性材料用一个 k 值，各向异性材料分别填写水平和垂直两个值。
            </li>
          </ul>
          <p>
            导入时，工具按料号与器件库匹配，并填入找到的热参数；<Menu>Library &gt; Refresh From Library</Menu>{" "}
            把最新的库数据拉进已经导入的工程。
          </p>
        </Subsection>
        <Subsection title="导出格式">
          <DataTable
            head={["导出项", "说明"]}
            rows={[
              [
                "Export IDF",
                <>
                  清理后的 <Code>.emn</Code> + <Code>.emp</Code>，打包成 ZIP
                </>,
              ],
              ["Export ODB", "ODB++ 格式输出"],
              ["Export ECXML", "主流热仿真软件支持的中性模型，含 PCB 和器件"],
              ["Export Thermal Via ECXML", "热过孔块，按器件位置和板厚自动生成"],
              ["Export Thermal Pad ECXML", "导热垫，在器件 TOP 面自动生成 TIM 层"],
              ["Export STEP Solid", "STEP 实体"],
              ["Export FloEFD EDA Bridge (Excel)", "器件功耗清单，FloEFD 直接读"],
            ]}
          />
          <p>
            表中的导出在 IDF 导入和 ODB++ 导入之后都可以使用，只有 “Export ODB” 例外：它要求在应用最近一次加载页面之后导入过
            ODB++ 压缩包，重新打开已保存的工程并不能恢复这一条件。完整的可用性表见{" "}
            <HelpLink href="/help/exports">导出指南</HelpLink>。
          </p>
        </Subsection>
        <Subsection title="工程文件">
          <p>
            <Menu>File &gt; Save Project</Menu> 把工作保存为 <Code>.brevix</Code>{" "}
            文件，以后可以继续。文件保存的是工具自己整理好的数据（板框、层叠、器件热属性、匹配结果），而不是导入的 EMN/EMP 文件或
            ODB++ 压缩包，所以体积很小，但足以继续导出。<strong>Workspace</strong>{" "}
            页面列出所有工程，以及它们的备注、标签和源格式。
          </p>
        </Subsection>
        <Subsection title="其他">
          <p>
            <strong>数据库位置可以改</strong>：默认是 <Code>~/.tobrisk/</Code>，在 <Menu>Tool &gt; Option</Menu>{" "}
            中修改，立即生效，数据表会自动创建。
          </p>
          <p>
            把器件库放在公司共享目录或网络盘上，整个团队就使用同一个库，同一份器件手册不必查两遍。
          </p>
        </Subsection>
        <Subsection title="为什么值得用">
          <p>{EDITION.companyName} 围绕电子产品热仿真的实际需要打造了这个工具：</p>
          <ol>
            <LeadItem lead="快">数据准备自动完成，导入求解器也更快。</LeadItem>
            <LeadItem lead="越用越省事">热数据留在器件库里，之后的项目直接复用。</LeadItem>
            <LeadItem lead="一致">参数来自同一个库，不同项目之间保持一致。</LeadItem>
            <LeadItem lead="少出错">导出之前可以检查模型和缺失的数据。</LeadItem>
          </ol>
          <p>以下章节提供更详细的操作说明。</p>
        </Subsection>
      </>
    ),
  },
  {
    title: "快速入门",
    body: (
      <>
        <Steps>
          <StepCard title="步骤 1：导入板子">
            <p>从 File 菜单选择两种导入方式之一：</p>
            <ul>
              <li>
                <Menu>File &gt; Import IDF...</Menu> 选择板文件（<Code>.emn</Code>），同一文件夹中对应的库文件（
                <Code>.emp</Code>）会被自动找到，所以只需选一个文件。
              </li>
              <li>
                <Menu>File &gt; Import ODB++...</Menu> 选择 ODB++ 压缩包（<Code>.zip</Code>、<Code>.tgz</Code> 或{" "}
                <Code>.tar.gz</Code>）。
              </li>
            </ul>
            <p>选定文件后，解析、库匹配和建模会自动进行，没有单独的处理步骤；期间工作区顶部会显示进度条。</p>
          </StepCard>
          <StepCard title="步骤 2：检查板子">
            <p>
              在视图中检查板框和器件布局，在左侧浏览器件列表；底部状态栏汇总了板子尺寸、器件数量、库匹配情况和总热量。
            </p>
          </StepCard>
          <StepCard title="步骤 3：补全缺失数据">
            <p>选中器件，在属性面板中设置功耗、高度、热阻和材料；器件库中已有的数据会自动填入。</p>
          </StepCard>
          <StepCard title="步骤 4：导出">
            <p>
              在 <strong>Tool</strong> 菜单中选择求解器需要的格式，详见 <HelpLink href="/help/exports">导出帮助页</HelpLink>。
            </p>
          </StepCard>
        </Steps>
        <Callout title="找不到 EMP 文件？">
          <p>
            如果 <Code>.emn</Code> 旁边没有 <Code>.emp</Code>，导入仍会成功，但会给出警告，并且缺少器件封装。没有封装几何时，3D
            视图会退回为简单的方块，热过孔导出也会跳过受影响的器件。
          </p>
        </Callout>
      </>
    ),
  },
  {
    title: "工作区",
    body: (
      <>
        <p>
          主界面位于 <Menu>File &gt; Home</Menu>，分为三个区域：
        </p>
        <ul>
          <LeadItem lead="左侧面板">上方是器件列表，下方是属性面板；两条分隔线都可以拖动。</LeadItem>
          <LeadItem lead="右侧面板">
            一个小工具栏，带 “2D” / “3D” 切换，下面是视图；在 2D 模式下还有面别过滤 “All” / “Top” / “Bottom”。
          </LeadItem>
          <LeadItem lead="状态栏">
            位于底部：工程名称、板子宽度和高度、PCB 厚度、器件数量、已匹配与未匹配数量、所有激活器件的总热量，以及当前选中的数量；右端是 2D
            视图中光标的实时坐标和器件库中的器件总数。
          </LeadItem>
        </ul>
        <Callout title="编辑 PCB 厚度">
          <p>
            厚度控件在状态栏中：<strong>双击</strong>后输入新值，按 Enter 确认，按 Escape
            取消。重新导入或从库刷新会重置手工设定的值，所以请在导入之后再设置厚度。
          </p>
        </Callout>
      </>
    ),
  },
  {
    title: "器件列表",
    body: (
      <>
        <p>器件按料号分组，展开分组即可看到其中的各个位号。</p>
        <p>
          <strong>搜索。</strong>
          搜索框匹配位号、料号、描述和封装类型；搜索生效时所有分组都会展开。
        </p>
        <p>
          <strong>表头四个按钮</strong>
          只显示图标，悬停可看到提示：激活或取消激活所有与搜索匹配的器件；按料号排序；按功耗排序；隐藏或显示所有与搜索匹配的器件。
        </p>
        <p>
          搜索框旁的<strong>过滤按钮</strong>切换 “Show active only”，同时影响列表和视图。
        </p>
        <p>
          <strong>选择器件：</strong>
        </p>
        <ShortcutTable
          rows={[
            ["选择单个", "单击"],
            ["增选或取消单个", "Ctrl + 单击"],
            ["选择连续范围", "Shift + 单击"],
            ["增选连续范围", "Ctrl + Shift + 单击"],
            ["选择整个料号分组", "单击分组行"],
          ]}
        />
        <p>
          <strong>右键点击器件</strong>可以使用 “Select Same PN”、“Activate Selected”、“Deactivate Selected”、“Hide” 和 “Hide
          others”。
        </p>
        <Callout>
          <p>
            “Active” 和 “Visible” 不是一回事：Active 决定器件是否参与导出、是否计入总热量；Visible 只是在 2D
            视图中隐藏器件，导出时仍然包含它。
          </p>
        </Callout>
      </>
    ),
  },
  {
    title: "器件属性",
    body: (
      <>
        <p>
          列表下方的面板显示当前选中的器件，并用徽标 “Matched”、“Partial”、“Manual” 或 “Unmatched”
          表示与器件库的匹配程度；所做的修改作用于所有选中的器件。
        </p>
        <Steps>
          <StepCard title="Instance 标签页">
            <p>单个放置实例的属性。</p>
            <ul>
              <li>
                “Reference”、“Part Number”、“Side”、“Rotation” 和 “X”/“Y” 来自板文件，只读。
              </li>
              <li>
                可编辑 “Power Dissipation (W)”（按实例设置，同一料号的不同实例可以不同）、“Active”（参与导出）和 “Visible”（在 2D
                视图中显示）。
              </li>
            </ul>
          </StepCard>
          <StepCard title="Part 标签页">
            <p>
              同一料号所有实例共用的属性：“Description”、“Power (W)”（实例未设功耗时的默认值）、“Material”、“Height (H)”、“Rjb”、“Rjc”、“Tj
              Limit”、“Tc Limit” 以及 “Thermal Model” 文件；长度和宽度由封装得出，只读。
            </p>
            <p>“Update Part Library” 把这些值写回器件库，供下一个项目使用。</p>
          </StepCard>
          <StepCard title="Thermal 标签页">
            <p>
              按料号设置 TIM 和热过孔：“Has TIM” 启用 TIM 厚度和材料，“Has Via” 启用过孔材料。有料号勾选后，热过孔和导热垫导出只包含勾选料号的器件（都未勾选时包含全部激活器件）。Part 和 Thermal
              两个标签页都要求恰好选中一个料号。
            </p>
          </StepCard>
        </Steps>
        <Callout tone="warning" title="高度很重要">
          <p>
            器件高度决定 3D 挤出、STEP 实体和导热垫的位置。缺少高度时应用按 1.5 mm 处理，没有封装的器件退回为 2 mm × 2 mm
            的方块；对热有影响的器件需要填写真实高度。
          </p>
        </Callout>
      </>
    ),
  },
  {
    title: "2D 视图",
    body: (
      <>
        <ShortcutTable
          rows={[
            ["选择器件", "左键单击"],
            ["框选（完全包含）", "从左向右拖动"],
            ["框选（接触即选）", "从右向左拖动"],
            ["平移", "中键拖动"],
            ["缩放", "鼠标滚轮"],
            ["缩放到选中项", "V"],
            ["适应屏幕", "F"],
            ["清除选择", "Esc"],
          ]}
        />
        <p>
          左下角的<strong>颜色模式</strong>菜单在 “Top/Bottom”、“Power” 和 “Power Density”
          之间切换；两种热图模式下右上角会显示图例，点击图例的最小值或最大值可以手工设定范围。
        </p>
        <p>
          在画布上<strong>右键点击</strong>，器件菜单中会多出两项：“Save image as”（保存为 PNG）和 “Copy image”（把 PNG
          复制到剪贴板）。
        </p>
      </>
    ),
  },
  {
    title: "3D 视图",
    body: (
      <>
        <ShortcutTable
          rows={[
            ["旋转", "左键拖动"],
            ["平移", "右键拖动"],
            ["缩放", "鼠标滚轮"],
            ["选择器件", "左键单击"],
            ["选中项正面视图", "V"],
            ["选中项反面正面视图", "Shift + V"],
            ["轴向视图", "X、Y、Z"],
            ["反向轴向视图", "Shift + X / Y / Z"],
            ["重置视图", "F"],
            ["清除选择", "Esc"],
          ]}
        />
        <p>
          右下角的 “Export 3D Model” 面板把当前场景保存为 “STL” 或 “OBJ”，存入下载文件夹；如需适用于 CAD 的实体模型，请使用{" "}
          <Menu>Tool &gt; Export STEP Solid</Menu>。
        </p>
        <Callout>
          <p>
            3D 视图不理会 “Visible” 标记和 Top/Bottom 面别过滤，它们只作用于 2D；“Show active only” 对两种视图都有效。
          </p>
        </Callout>
      </>
    ),
  },
  {
    title: "PCB 层叠",
    body: (
      <>
        <p>
          <Menu>Tool &gt; PCB Stackup Editor...</Menu> 打开层叠定义。每一层有名称、类型（<Code>signal</Code>、
          <Code>power</Code>、<Code>dielectric</Code> 或 <Code>soldermask</Code>）、材料、厚度和铜覆盖率；层可以调整顺序和删除，厚度单位可在
          mm 和 mil 之间切换。
        </p>
        <p>
          标题行显示要使用的 “PCB Thickness”，旁边是各层相加得到的 “Stackup Calculated Thickness”。“Apply” 让 PCB
          厚度立即生效；层列表会在工程保存为 <Code>.brevix</Code> 时写入工程。
        </p>
      </>
    ),
  },
  {
    title: "工程",
    body: (
      <>
        <p>
          <Menu>File &gt; Save Project...</Menu> 把工作保存为 <Code>.brevix</Code>{" "}
          文件，其中包括板框、层叠、器件热属性、库匹配结果和厚度。导入时的 EMN/EMP 文本和 ODB++
          压缩包不会嵌入，所以文件很小，但包含继续导出所需的全部内容。
        </p>
        <p>
          <Menu>File &gt; Workspace</Menu>{" "}
          列出所有打开或保存过的工程；在这里可以打开工程、重命名、复制或删除，并设置源格式、标签和备注。
        </p>
        <Callout tone="warning" title="无未保存更改提示">
          <p>“Clear”、“Import” 和 “Open Project” 会直接丢弃当前的板子和修改，不会询问；要保留修改，请先保存。</p>
        </Callout>
      </>
    ),
  },
  {
    title: "库匹配",
    body: (
      <>
        <p>
          导入时，每个器件都按料号与器件库匹配，找到的热数据会自动应用；状态栏以 “Mapped” 和 “Unmapped” 显示匹配结果。
        </p>
        <p>
          修改器件库之后，用 <Menu>Library &gt; Refresh From Library</Menu>{" "}
          把最新的数值拉进当前打开的工程。如何建立器件库，请参阅 <HelpLink href="/help/part-library">器件库</HelpLink> 和{" "}
          <HelpLink href="/help/material-library">材料库</HelpLink> 页面。
        </p>
      </>
    ),
  },
  {
    title: "故障排除",
    body: (
      <Steps>
        <StepCard title="大文件导入很慢">
          <p>大型板子在后台线程中解析；请留意工作区顶部的进度条，耐心等待。</p>
        </StepCard>
        <StepCard title="3D 视图或 STEP 导出中缺少器件">
          <p>
            这两者都需要封装几何，IDF 的封装几何来自 <Code>.emp</Code> 文件；请确认 <Code>.emp</Code> 已被找到，并且与{" "}
            <Code>.emn</Code> 属于同一块板。
          </p>
        </StepCard>
        <StepCard title="ECXML 导出失败">
          <p>
            所有 ECXML 导出都要求 PCB 厚度大于零，而 ODB++ 板子有时导入后厚度为零；请在状态栏或层叠编辑器中设置厚度后重试。
          </p>
        </StepCard>
        <StepCard title="菜单项呈灰色不可用">
          <p>
            大多数 File 和 Tool 操作需要先导入板子；“Export ODB++” 还要求在应用最近一次加载页面之后导入过 ODB++ 压缩包。
          </p>
        </StepCard>
        <StepCard title="渲染显示异常">
          <p>在 2D 和 3D 之间切换一下；对于非常大的板子，2D 更快也更稳定。</p>
        </StepCard>
      </Steps>
    ),
  },
];

export function GuidePage() {
  return (
    <div className="help-guide">
      <PageTitle>{product} 用户指南</PageTitle>
      <Lead>
        帮助文档分为多个页面，请使用左侧导航切换主题。{product} 由{" "}
        <WebsiteLink href={EDITION.websiteUrl}>{EDITION.companyName}</WebsiteLink>{" "}
        开发。
      </Lead>
      <Sections sections={GUIDE_SECTIONS} />
    </div>
  );
}
