// Shared pieces of the browser tests: the site served on 127.0.0.1, Debian's chromium
// headless with a software GPU, and an emulated touch phone. Waits are on the game's frame
// count (tallyPage.frames()); the time limits are only there so a stuck page fails.
"use strict";
const fs = require("fs");
const path = require("path");
const { execFileSync } = require("child_process");
const puppeteer = require("puppeteer-core");
const { serve } = require("../serve.cjs");

const SITE = process.env.TALLY_SITE || path.join(__dirname, "..", "..", "build", "web");
const PHONE = { width: 390, height: 844, isMobile: true, hasTouch: true };
const LIMIT_MS = 240000;

function chromiumPath() {
  if (process.env.TALLY_CHROMIUM) return process.env.TALLY_CHROMIUM;
  try {
    return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
  } catch {
    throw new Error("no chromium on PATH; tools/deps.sh installs it, or set TALLY_CHROMIUM");
  }
}

async function start() {
  if (!fs.existsSync(path.join(SITE, "tallysnake.wasm"))) throw new Error(SITE + " has no build; run tools/web.sh build");
  const server = await serve(SITE, 0);
  const args = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--no-first-run", "--disable-extensions", "--mute-audio",
                // As on a phone: sound waits for a gesture the browser counts.
                "--autoplay-policy=document-user-activation-required"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args, protocolTimeout: LIMIT_MS });
  return { server, browser, url: `http://127.0.0.1:${server.address().port}/` };
}

async function stop(env) {
  if (!env) return;
  await env.browser.close();
  await new Promise((r) => env.server.close(r));
}

/// A fresh phone (its own storage) with the page open at `?args=` + args.
async function phone(env, args = "", { scale = 1, context = null, before = null } = {}) {
  const ctx = context || (await env.browser.createBrowserContext());
  const page = await ctx.newPage();
  await page.setViewport({ ...PHONE, deviceScaleFactor: scale });
  page.console = [];
  page.on("console", (m) => page.console.push({ type: m.type(), text: m.text() }));
  page.on("pageerror", (e) => page.console.push({ type: "pageerror", text: e.message }));
  page.failures = [];
  page.on("response", (r) => r.status() >= 400 && page.failures.push(r.status() + " " + r.url()));
  page.on("requestfailed", (r) => page.failures.push("failed " + r.url()));
  page.cdp = await page.createCDPSession();
  if (before) await before(page);
  await page.goto(env.url + (args ? "?args=" + encodeURIComponent(args) : ""));
  return page;
}

/// Runs `expression` in the page. Not through page.evaluate: puppeteer runs that as a user
/// gesture, which would start the sound before any touch.
async function ev(page, expression) {
  const r = await page.cdp.send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true,
                                                      userGesture: false });
  if (r.exceptionDetails) throw new Error(expression + ": " + (r.exceptionDetails.exception?.description || r.exceptionDetails.text));
  return r.result.value;
}

/// Polls until `expression` is true (the page's own counters say so; the limit only stops
/// a stuck page).
async function until(page, expression, what = expression) {
  const limit = Date.now() + LIMIT_MS;
  for (;;) {
    if (await ev(page, expression)) return;
    if (Date.now() > limit) throw new Error("gave up waiting for " + what + ": " + logText(page));
    await new Promise((r) => setTimeout(r, 15));
  }
}

const frames = (page) => ev(page, "window.tallyPage ? tallyPage.frames() : 0");

async function untilFrames(page, n) {
  await until(page, `window.tallyPage && (tallyPage.frames() >= ${n} || tallyPage.exitCode !== null)`, `frame ${n}`);
  const have = await frames(page);
  if (have < n) throw new Error(`the run ended at frame ${have}, before frame ${n}: ` + logText(page));
}

async function untilStopped(page) {
  await until(page, "window.tallyPage && tallyPage.exitCode !== null", "the end of the run");
  return ev(page, "tallyPage.exitCode");
}

/// Waits for the page's IndexedDB writes to catch up with every save made so far.
async function untilFlushed(page) {
  await until(page, "!tallyPage.flushing && !tallyPage.flushAgain && tallyPage.flushes > 0", "the saves to reach storage");
}

function logText(page) {
  return page.console.map((l) => l.text).join("\n");
}

/// A touch at CSS pixel (x, y): down, held for `held` frames, up.
async function touch(page, type, x, y) {
  await page.cdp.send("Input.dispatchTouchEvent", {
    type, touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }],
  });
}
async function tap(page, x, y, held = 3) {
  const at = await frames(page);
  await touch(page, "touchStart", x, y);
  await untilFrames(page, at + held);
  await touch(page, "touchEnd", x, y);
}
/// A held drag from (x0, y) to (x1, y) in `steps` moves, one a frame, then let go.
async function drag(page, x0, x1, y, steps = 12) {
  let at = await frames(page);
  await touch(page, "touchStart", x0, y);
  for (let i = 1; i <= steps; i++) {
    await untilFrames(page, ++at);
    await touch(page, "touchMove", x0 + ((x1 - x0) * i) / steps, y);
  }
  await untilFrames(page, at + 20);
  await touch(page, "touchEnd", x1, y);
}

/// The page as shown (not the canvas's buffer), as RGBA at CSS pixel (x, y).
async function pixels(page, points) {
  const png = await page.screenshot({ encoding: "base64" });
  return ev(page, `(async () => {
    const img = new Image();
    img.src = "data:image/png;base64,${png}";
    await img.decode();
    const c = document.createElement("canvas");
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext("2d", { willReadFrequently: true });
    g.drawImage(img, 0, 0);
    return ${JSON.stringify(points)}.map(([x, y]) =>
      Array.from(g.getImageData(Math.floor(x * devicePixelRatio), Math.floor(y * devicePixelRatio), 1, 1).data));
  })()`);
}

function readFile(page, file) {
  return ev(page, `(() => { try { return Module.FS.readFile(${JSON.stringify(file)}, { encoding: "utf8" }); }
                            catch (e) { return null; } })()`);
}

/// Every Text under the dump's objects, as "path/of/names" -> text.
function texts(dump) {
  const out = [];
  const walk = (o, at) => {
    const here = o.name ? at + "/" + o.name : at;
    for (const c of o.components || []) if (c.type === "Text") out.push([here, c.text]);
    for (const child of o.children || []) walk(child, here);
  };
  for (const scene of dump.scenes) for (const o of scene.objects) walk(o, scene.name);
  return out;
}
function find(dump, pathEnd) {
  let found = null;
  const walk = (o, at) => {
    const here = o.name ? at + "/" + o.name : at;
    if (here.endsWith(pathEnd)) found = found || o;
    for (const child of o.children || []) walk(child, here);
  };
  for (const scene of dump.scenes) for (const o of scene.objects) walk(o, scene.name);
  return found;
}

module.exports = { start, stop, phone, ev, until, frames, untilFrames, untilStopped, untilFlushed, tap, drag, touch, pixels,
                   readFile, texts, find, logText, PHONE };
