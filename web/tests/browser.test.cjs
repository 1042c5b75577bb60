// The browser build in headless chromium on an emulated touch phone (390x844 CSS pixels):
// what a player sees and does, and what the page promises (saves across reloads, sound
// after the first touch, clear messages when it cannot run).
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const h = require("./phone.cjs");

let env;
before(async () => { env = await h.start(); });
after(async () => { await h.stop(env); });

const PLAY = [195, 610];  // the start menu's PLAY button, CSS pixels
const DATA = "/data/tallysnake";

function near(actual, expected, what) {
  for (let i = 0; i < 3; i++)
    assert.ok(Math.abs(actual[i] - expected[i]) <= 4, `${what}: got rgb(${actual.slice(0, 3)}), want rgb(${expected})`);
}

test("the start menu is drawn at the device's pixel ratio", async () => {
  const page = await h.phone(env, "", { scale: 3 });
  await h.untilFrames(page, 30);
  const [w, h_, loadingHidden] = await h.ev(page, `[Module.canvas.width, Module.canvas.height,
                                                  document.getElementById("loading").hidden]`);
  assert.deepEqual([w, h_], [1170, 2532]);
  assert.equal(loadingHidden, true);
  const [sky, title, play, ground] = await h.pixels(page, [[195, 30], [195, 180], PLAY, [195, 800]]);
  near(sky, [121, 197, 236], "the sky above the title");
  near(title, [198, 168, 58], "the title's yellow letters");
  near(play, [47, 191, 113], "the PLAY button");
  near(ground, [32, 134, 203], "the ground below the menu");
  // Nothing the page asks for is missing (a browser asks for /favicon.ico unless told).
  assert.deepEqual(page.failures, []);
  await page.browserContext().close();
});

// The first row, down the middle of the screen, where the picture changes sharply: the
// top of the title's outline.
async function titleTop(insets) {
  const page = await h.phone(env, "", {
    before: (page) => insets && page.cdp.send("Emulation.setSafeAreaInsetsOverride", { insets }),
  });
  await h.untilFrames(page, 30);
  const column = await h.pixels(page, Array.from({ length: 400 }, (_, y) => [195, y]));
  await page.browserContext().close();
  for (let y = 1; y < column.length; y++)
    if ([0, 1, 2].reduce((d, i) => d + Math.abs(column[y][i] - column[y - 1][i]), 0) > 30) return y;
  return -1;
}

test("the page's safe-area insets keep the menu out of a notch", async () => {
  assert.equal(await titleTop(null), 129);
  // A notch of 47 CSS pixels and a home bar of 34, as on a recent phone.
  assert.equal(await titleTop({ top: 47, bottom: 34, left: 0, right: 0 }), 164);
});

// Steers one way and reads where the snake's head is when the run ends.
async function steered(dx) {
  const page = await h.phone(env, "--frames 150 --dump /tmp/steer.json");
  await h.untilFrames(page, 20);
  await h.tap(page, ...PLAY);
  await h.untilFrames(page, 40);
  const analytics = await h.readFile(page, DATA + "/analytics.jsonl");
  await h.drag(page, 195, 195 + dx, 650);
  assert.equal(await h.untilStopped(page), 0, h.logText(page));
  const dump = JSON.parse(await h.readFile(page, "/tmp/steer.json"));
  const snake = h.find(dump, "/Level/Snake");
  await page.browserContext().close();
  return { analytics, x: snake.transform.position[0] };
}

test("a tap on PLAY starts level 1 and a drag steers the snake", async () => {
  const right = await steered(+120);
  assert.match(right.analytics, /^\{"frame":\d+,"type":"level_start","level":1\}$/m);
  const left = await steered(-120);
  // 120 CSS pixels take the head to the road's edge, either way.
  assert.equal(right.x, 8.3);
  assert.equal(left.x, -8.3);
});

test("the autopilot wins level 1; after a reload the game starts on level 2 with the carried digit", async () => {
  const page = await h.phone(env, "--bot --levels 1 --seed 1");
  assert.equal(await h.untilStopped(page), 0, h.logText(page));
  const closing = page.console.filter((l) => l.text.startsWith("bot: "));
  assert.equal(closing.length, 1, h.logText(page));
  assert.match(closing[0].text, /^bot: 1 level\(s\) started, 1 won, 0 failed in \d+ frames$/);
  assert.equal(closing[0].type, "error", "the log is the console's stderr");
  await h.untilFlushed(page);

  await page.goto(env.url + "?args=" + encodeURIComponent("--bot --frames 120 --dump /tmp/level2.json"));
  assert.equal(await h.untilStopped(page), 0, h.logText(page));
  const dump = JSON.parse(await h.readFile(page, "/tmp/level2.json"));
  const shown = new Map(h.texts(dump));
  assert.equal(shown.get("Main/UICanvas/InGameUI/LevelPill/levelText"), "LEVEL 2");
  assert.equal(shown.get("Level2/Level/Snake/Wallet32(Clone)/Digit/Face"), "32");
  await page.browserContext().close();
});

// What is in IndexedDB under the data folder's mount: path -> bytes as text (folders null).
function stored(page) {
  return h.ev(page, `new Promise((ok, no) => {
    const open = indexedDB.open("/data");
    open.onerror = () => no(open.error);
    open.onsuccess = () => {
      const out = {};
      const cursor = open.result.transaction("FILE_DATA").objectStore("FILE_DATA").openCursor();
      cursor.onerror = () => no(cursor.error);
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) return ok(out);
        out[c.key] = c.value.contents ? new TextDecoder().decode(c.value.contents) : null;
        c.continue();
      };
    };
  })`);
}

test("the saves the game makes reach the browser's storage while it runs", async () => {
  const page = await h.phone(env, "");
  await h.untilFrames(page, 60);
  await h.until(page, "!tallyPage.flushing && !tallyPage.flushAgain", "the storage writes");
  assert.equal(await h.ev(page, "tallyPage.exitCode"), null);
  // The first start bakes the font atlas and keeps it in the data folder's cache.
  const kept = Object.keys(await stored(page));
  assert.ok(kept.some((k) => /^\/data\/tallysnake\/cache\/glyphs-[0-9a-f]{16}\.bin$/.test(k)), JSON.stringify(kept));
  await page.browserContext().close();
});

test("a damaged save in the browser's storage is set aside as on the desktop, never lost", async () => {
  const page = await h.phone(env, "--frames 5");
  assert.equal(await h.untilStopped(page), 0, h.logText(page));
  await h.untilFlushed(page);
  // The stored progress is damaged behind the game's back (a half-written storage, a
  // hand edit), then the game starts again on it.
  await h.ev(page, `new Promise((ok) => {
    Module.FS.writeFile("${DATA}/prefs.json", "not json{");
    Module.FS.syncfs(false, ok);
  })`);
  // On and on, as a player would: what the start did must reach the storage by itself.
  await page.goto(env.url);
  await h.untilFrames(page, 30);
  await h.until(page, "!tallyPage.flushing && !tallyPage.flushAgain", "the storage writes");
  assert.ok(page.console.some((l) => l.text.startsWith(`Preferences file ${DATA}/prefs.json is not valid JSON (`) &&
                                     l.text.endsWith(`; kept it as ${DATA}/prefs.json.corrupt and starting from defaults`)),
            h.logText(page));
  const kept = await stored(page);
  assert.equal(kept[DATA + "/prefs.json.corrupt"], "not json{");
  assert.equal(kept[DATA + "/prefs.json"], undefined);
  await page.browserContext().close();
});

test("a page that goes out of sight pauses the level at once", async () => {
  const page = await h.phone(env, "--frames 120 --dump /tmp/paused.json", {
    before: (page) => page.evaluateOnNewDocument(() => {
      document.addEventListener("visibilitychange", () => { window.framesBeforeHide = tallyPage.frames(); });
    }),
  });
  await h.untilFrames(page, 20);
  await h.tap(page, ...PLAY);
  await h.untilFrames(page, 50);
  // Heard after the game's own handler: it ran the pausing frame in the event itself,
  // since a hidden page gets no animation frames.
  await h.ev(page, `document.addEventListener("visibilitychange", () => { window.framesAfterHide = tallyPage.frames(); })`);
  const other = await page.browserContext().newPage();
  await other.bringToFront();
  await h.until(page, `document.visibilityState === "hidden" && window.framesAfterHide !== undefined`, "the page to hide");
  assert.equal(await h.ev(page, "window.framesAfterHide - window.framesBeforeHide"), 1);
  await page.bringToFront();
  assert.equal(await h.untilStopped(page), 0, h.logText(page));
  const dump = JSON.parse(await h.readFile(page, "/tmp/paused.json"));
  assert.equal(h.find(dump, "UICanvas/PauseMenu").active, true);
  await page.browserContext().close();
});

test("the sound starts with the first tap", async () => {
  const page = await h.phone(env, "");
  await h.untilFrames(page, 20);
  const state = () => h.ev(page, "Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state");
  assert.equal(await state(), "suspended");
  await h.tap(page, 195, 120);  // on the title, not on a button
  await h.untilFrames(page, (await h.frames(page)) + 5);
  assert.equal(await state(), "running");
  await page.browserContext().close();
});

// Each case: how the page is broken, and the message it must show.
const broken = [
  { name: "the data file is missing",
    respond: (r) => r.url().endsWith("/tallysnake.data") && r.respond({ status: 404, body: "gone" }),
    title: "The game could not be loaded", text: /^tallysnake\.data could not be downloaded \(HTTP 404\)\n/ },
  { name: "the data file is cut short",
    respond: (r, full) => r.url().endsWith("/tallysnake.data") &&
                          r.respond({ status: 200, contentType: "application/octet-stream", body: full.subarray(0, 4096) }),
    title: "The game could not be loaded", text: /^tallysnake\.data is damaged: 4096 bytes instead of \d+\n/ },
  { name: "the browser has no WebGL 2",
    script: () => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
        return type === "webgl2" ? null : get.call(this, type, ...rest);
      };
    },
    title: "WebGL 2 is not available", text: /^Tally Snake draws with WebGL 2, which this browser does not offer/ },
  { name: "the game stops on an error", args: "--scene NoSuchScene",
    title: "The game stopped", text: /NoSuchScene.*\n\nReload the page to start again; your progress is kept\.$/s },
  { name: "the command line is wrong", args: "--levels many",
    title: "The game stopped", text: /^--levels expects a whole number/ },
];

for (const c of broken) {
  test(`a clear message when ${c.name}`, async () => {
    const full = require("fs").readFileSync(require("path").join(process.env.TALLY_SITE || "build/web", "tallysnake.data"));
    const page = await h.phone(env, c.args || "", {
      before: async (page) => {
        if (c.script) await page.evaluateOnNewDocument(c.script);
        if (c.respond) {
          await page.setRequestInterception(true);
          page.on("request", (r) => c.respond(r, full) || r.continue());
        }
      },
    });
    await h.until(page, `!document.getElementById("message").hidden`, "the message");
    const [title, text] = await h.ev(page, `[document.getElementById("message-title").textContent,
                                            document.getElementById("message-text").textContent]`);
    assert.equal(title, c.title);
    assert.match(text, c.text);
    await page.browserContext().close();
  });
}
