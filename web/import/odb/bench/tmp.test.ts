import { readFileSync } from "node:fs";
import { it } from "vitest";
import { readArchive, entryText } from "@/import/archive";
import { parseOdbPreview } from "../browser/preview";
it("x", async () => {
  const bytes = readFileSync("/tmp/odb-b10k.tgz");
  const file = new File([bytes], "b.tgz");
  const mb = (n: number) => (n / 1048576).toFixed(1);
  const m = () => { const u = process.memoryUsage(); return `rss ${mb(u.rss)} heap ${mb(u.heapUsed)}/${mb(u.heapTotal)} ab ${mb(u.arrayBuffers)} maxrss ${mb(process.resourceUsage().maxRSS * 1024)}`; };
  console.log("start", m());
  const mode = process.env.MODE;
  if (mode === "read") { const e = await readArchive(file); console.log("read", m(), e.length); }
  else if (mode === "text") { const e = await readArchive(file); const t = e.map(entryText); console.log("text", m(), t.length); }
  else { const r = await parseOdbPreview(file, { onStage: (s) => { if (["archive-loaded","placement-found","pkg-map","parsed-components"].includes(s)) console.log(s, m()); } }); console.log("parse", m(), r.count); }
}, 60000);
