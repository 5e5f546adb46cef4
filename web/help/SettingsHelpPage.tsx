import { EDITION } from "@/shell/edition";
import { Callout, Code, LeadItem, Menu, PageTitle, Sections, StepCard, Steps, type HelpSection } from "./blocks";

export const SETTINGS_SECTIONS: readonly HelpSection[] = [
  {
    title: "数据库文件夹路径",
    body: (
      <>
        <p>
          器件库和材料库保存在同一个名为 <Code>tobrisk.db</Code> 的 SQLite 文件中；这项设置选择该文件所在的文件夹，文件名本身是固定的。
        </p>
        <ul>
          <li>
            留空表示使用默认路径 <Code>~/.tobrisk</Code>。
          </li>
          <li>
            <strong>Save</strong> 立即切换到新位置，无需重启。
          </li>
          <li>“Reset to Default” 恢复默认文件夹。</li>
          <li>“Refresh” 从磁盘重新读取当前设置。</li>
        </ul>
        <p>
          如果所选文件夹中还没有数据库，会新建一个，其中包含十种内置材料和一个空的器件库。窗口底部状态栏中的器件数量是确认切换是否成功的最快方法。
        </p>
        <Callout tone="warning" title="切换路径不会移动数据">
          <p>
            修改路径只是让应用指向<em>另一个</em>数据库，不会复制或合并任何数据。要保留当前的库，请在切换之前把{" "}
            <Code>tobrisk.db</Code> 复制到新文件夹。
          </p>
        </Callout>
      </>
    ),
  },
  {
    title: "团队共享库",
    body: (
      <p>
        把这项设置指向共享网络盘，整个团队就使用同一个库：同事录入的器件立即可用，没有人需要把同一份器件手册查两遍，同一个料号在各个项目中的数据也保持一致。
      </p>
    ),
  },
  {
    title: "网络代理",
    body: (
      <>
        <p>
          如果这台电脑只能通过代理访问互联网：在设置页面勾选启用代理的复选框，填写代理类型、主机和端口，然后点击 “Save
          Proxy”；之后检查更新就会通过该代理进行。
        </p>
        <ul>
          <LeadItem lead="HTTP">常用于公司网关，以及本地代理工具的 HTTP 端口。</LeadItem>
          <LeadItem lead="SOCKS5">常用于本地 SOCKS 客户端。</LeadItem>
          <li>用户名和密码可以留空。</li>
          <li>“Test Connection” 用当前填写的值探测 {EDITION.companyName} 官网，无需先保存。</li>
          <li>
            不勾选复选框时，仍会尝试系统的代理环境变量（<Code>https_proxy</Code>、<Code>HTTPS_PROXY</Code>、
            <Code>all_proxy</Code>）。
          </li>
        </ul>
        <p>
          代理设置只保存在本机的 <Code>settings.json</Code> 中，保存后从下一次检查更新起生效，无需重启。
        </p>
      </>
    ),
  },
  {
    title: "检查更新",
    body: (
      <p>
        <Menu>{`${EDITION.copy.helpMenu} > ${EDITION.copy.checkUpdates}`}</Menu> 显示是否有新版本；如果有，会显示版本号和发布说明，“
        {EDITION.copy.updateDownload}” 在浏览器中打开 {EDITION.companyName} 的下载地址。
      </p>
    ),
  },
  {
    title: "故障排除",
    body: (
      <Steps>
        <StepCard title="更改数据库路径后库看起来是空的">
          <p>
            那个文件夹有它自己的数据库；先切换回原路径，确认数据仍然在，然后把 <Code>tobrisk.db</Code> 复制过去，再重新切换。
          </p>
        </StepCard>
        <StepCard title="热模型文件在另一台机器上打不开">
          <p>
            模型文件按机器分别保存在数据文件夹中（<Code>~/.tobrisk/thermal-models</Code>），不会随共享数据库一起共享；请同时复制{" "}
            <Code>thermal-models</Code> 文件夹，或者重新上传这些文件。
          </p>
        </StepCard>
      </Steps>
    ),
  },
];

export function SettingsHelpPage() {
  return (
    <>
      <PageTitle>设置与数据指南</PageTitle>
      <p>
        设置页面通过 <Menu>Tool &gt; Option</Menu> 打开。
      </p>
      <Sections sections={SETTINGS_SECTIONS} numbered />
    </>
  );
}
