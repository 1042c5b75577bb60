// Serves the site folder on 127.0.0.1 (the page cannot fetch its files from file://).
// Usage: node serve.cjs SITE_DIR [PORT]   (PORT 0: any free one; the address is printed)
"use strict";
const http = require("http");
const fs = require("fs");
const path = require("path");

const TYPES = { ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
                ".wasm": "application/wasm", ".data": "application/octet-stream" };

function serve(root, port, host = "127.0.0.1") {
  root = path.resolve(root);
  const server = http.createServer((req, res) => {
    let name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    if (name.endsWith("/")) name += "index.html";
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root + path.sep)) { res.writeHead(403).end(); return; }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) { res.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n"); return; }
      res.writeHead(200, { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
                           "Content-Length": st.size, "Cache-Control": "no-cache",
                           // A cross-origin isolated page gets a finer clock (the frame
                           // logic figures); the site loads nothing from elsewhere.
                           "Cross-Origin-Opener-Policy": "same-origin",
                           "Cross-Origin-Embedder-Policy": "require-corp" });
      fs.createReadStream(file).pipe(res);
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = { serve };

if (require.main === module) {
  const [root, port = "8765"] = process.argv.slice(2);
  if (!root) { console.error("usage: node serve.cjs SITE_DIR [PORT]"); process.exit(2); }
  serve(root, Number(port)).then((server) => {
    console.log(`Tally Snake: http://127.0.0.1:${server.address().port}/  (Ctrl+C stops)`);
  }, (e) => { console.error(`tallysnake: cannot serve on port ${port}: ${e.message}`); process.exit(1); });
}
