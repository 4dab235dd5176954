import http from "node:http";
test("probe", async () => {
  const server = http.createServer((req, res) => { res.setHeader("Content-Type","application/json"); res.end(JSON.stringify({ok:true, url:req.url})); });
  await new Promise<void>((r) => server.listen(0, "127.0.0.1", () => r()));
  const port = (server.address() as any).port;
  console.log(typeof fetch, typeof AbortController, typeof AbortSignal.timeout, typeof EventSource, typeof structuredClone, typeof window.open, location.href);
  const ac = new AbortController();
  const r = await fetch(`http://127.0.0.1:${port}/x`, { signal: ac.signal });
  console.log(await r.text());
  const r2 = await fetch(`http://127.0.0.1:${port}/y`, { signal: AbortSignal.timeout(1000) });
  console.log(await r2.text());
  server.close();
});
