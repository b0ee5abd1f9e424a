// A static server for the site, on 127.0.0.1 only. As a program it prints
// the address and serves until stopped:  node serve.js SITE_DIR [PORT]
// The browser tests use it as a module (serve(root, options)).
"use strict";
const http = require("http");
const fs = require("fs");
const path = require("path");

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
  ".json": "application/json",
};

// options.override(urlPath, bytes) may return other bytes for a file (the
// tests' broken resources); options.status(urlPath) another status (a file
// that answers 404 or 500); options.headers(urlPath) headers of its own (a
// host marking a file as gzip-encoded); options.onRequest(urlPath) sees
// every request.
function serve(root, options = {}) {
  const rootDir = path.resolve(root);
  const server = http.createServer((req, res) => {
    let urlPath;
    try {
      urlPath = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    } catch (e) {
      res.writeHead(400).end();
      return;
    }
    if (options.onRequest) options.onRequest(urlPath);
    if (urlPath.endsWith("/")) urlPath += "index.html";
    const status = options.status ? options.status(urlPath) : 0;
    if (status) {
      res.writeHead(status, { "Content-Type": "text/plain", "Cache-Control": "no-cache" }).end(`status ${status}`);
      return;
    }
    const file = path.resolve(rootDir, "." + urlPath);
    if (!file.startsWith(rootDir + path.sep) || (req.method !== "GET" && req.method !== "HEAD")) {
      res.writeHead(404).end();
      return;
    }
    fs.readFile(file, (err, bytes) => {
      if (err) {
        res.writeHead(404, { "Content-Type": "text/plain" }).end("not found");
        return;
      }
      if (options.override) bytes = options.override(urlPath, bytes) || bytes;
      res.writeHead(200, {
        "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
        "Content-Length": bytes.length,
        "Cache-Control": "no-cache",
        ...(options.headers ? options.headers(urlPath) : {}),
      });
      res.end(req.method === "HEAD" ? undefined : bytes);
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(options.port || 0, "127.0.0.1", () => {
      resolve({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

module.exports = { serve };

if (require.main === module) {
  const root = process.argv[2] || "build-web/site";
  serve(root, { port: Number(process.argv[3] || 0) }).then(({ url }) => {
    console.log(`Twirl & Twinkle is served at ${url} (Ctrl+C stops it)`);
  });
}
