// Figures for the browser build (docs/phones.md): the site's sizes raw and gzipped, the
// time from page load to the first drawn frame, and the frame logic time with the
// autopilot on level 1 (median, 99th percentile), headless and drawn.
// Usage: tools/web.sh measure   (after tools/web.sh build)
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const h = require("./tests/phone.cjs");

const SITE = process.env.TALLY_SITE || path.join(__dirname, "..", "build", "web");

function quantile(sorted, q) { return sorted[Math.floor(q * (sorted.length - 1))]; }

(async () => {
  for (const name of ["tallysnake.wasm", "tallysnake.js", "tallysnake.data", "index.html"]) {
    const bytes = fs.readFileSync(path.join(SITE, name));
    const gz = zlib.gzipSync(bytes, { level: 9 }).length;
    console.log(`${name.padEnd(16)} ${(bytes.length / 1024).toFixed(0).padStart(6)} KB raw ${(gz / 1024).toFixed(0).padStart(6)} KB gzipped`);
  }
  const env = await h.start();
  try {
    const first = [];
    for (let i = 0; i < 5; i++) {
      const page = await h.phone(env, "", { scale: 3 });
      await h.untilFrames(page, 1);
      first.push(await h.ev(page, "tallyPage.firstFrameMs"));
      await page.browserContext().close();
    }
    first.sort((a, b) => a - b);
    console.log(`first frame after page load, first visit (390x844 at scale 3, 5 loads): median ` +
                `${quantile(first, 0.5).toFixed(0)} ms, slowest ${first[first.length - 1].toFixed(0)} ms`);
    // A returning player: the font atlas baked on the first visit is in IndexedDB.
    const again = [];
    const page = await h.phone(env, "", { scale: 3 });
    await h.untilFrames(page, 60);
    await h.untilFlushed(page);
    for (let i = 0; i < 5; i++) {
      await page.reload();
      await h.untilFrames(page, 1);
      again.push(await h.ev(page, "tallyPage.firstFrameMs"));
    }
    await page.browserContext().close();
    again.sort((a, b) => a - b);
    console.log(`first frame after page load, returning visit: median ${quantile(again, 0.5).toFixed(0)} ms, ` +
                `slowest ${again[again.length - 1].toFixed(0)} ms`);
    console.log(`clock: ${await (async () => { const p = await h.phone(env, "--frames 1"); const c = await h.ev(p, "crossOriginIsolated"); await p.browserContext().close(); return c ? "cross-origin isolated (fine)" : "coarse"; })()}`);
    for (const [what, args] of [["headless", "--headless --bot --levels 1 --seed 1"],
                                ["drawn (scale 1)", "--bot --levels 1 --seed 1"]]) {
      const page = await h.phone(env, args);
      assertOk(await h.untilStopped(page), page);
      const n = await h.ev(page, "Module._tally_logic_count()");
      const ms = await h.ev(page, `Array.from({ length: ${n} }, (_, i) => Module._tally_logic_ms(i))`);
      ms.sort((a, b) => a - b);
      const line = page.console.find((l) => l.text.startsWith("bot: "));
      console.log(`frame logic with the autopilot, level 1 seed 1, ${what}: median ${quantile(ms, 0.5).toFixed(3)} ms, ` +
                  `p99 ${quantile(ms, 0.99).toFixed(3)} ms, mean ${(ms.reduce((a, b) => a + b, 0) / n).toFixed(3)} ms over ${n} frames (${line ? line.text : "no closing line"})`);
      await page.browserContext().close();
    }
  } finally {
    await h.stop(env);
  }
})().catch((e) => { console.error(e); process.exit(1); });

function assertOk(code, page) {
  if (code !== 0) throw new Error("the run failed: " + h.logText(page));
}
