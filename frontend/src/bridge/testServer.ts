// For the bridge tests: a real HTTP server on a loopback port that records
// every request and answers from a function, plus an event stream.
import http from "node:http";
import type { AddressInfo } from "node:net";

export interface RecordedRequest {
  method: string;
  path: string;
  query: Record<string, string>;
  /** The parsed JSON body; undefined when the request had none. */
  body: unknown;
  /** The page's key header, when sent. */
  secret?: string;
}

export interface Reply {
  status?: number;
  body?: string;
  contentType?: string;
  /** Never answer (for time-outs). */
  hang?: boolean;
}

export interface TestServer {
  base: string;
  requests: RecordedRequest[];
  /** Open /api/page-events streams. */
  streams: () => number;
  push: (frame: string) => void;
  /** Answers the event stream with this status instead of opening it. */
  refuseStreams: (status: number) => void;
  /** Ends every open event stream, as a restarting program would. */
  dropStreams: () => void;
  close: () => Promise<void>;
}

export const json = (value: unknown, status = 200): Reply => ({
  status,
  body: JSON.stringify(value) + "\n",
  contentType: "application/json",
});
export const text = (body: string, status: number): Reply => ({ status, body, contentType: "text/plain" });

export async function startTestServer(answer: (request: RecordedRequest) => Reply): Promise<TestServer> {
  const requests: RecordedRequest[] = [];
  const streams = new Set<http.ServerResponse>();
  const hanging = new Set<http.ServerResponse>();
  let streamRefusal = 0;

  const server = http.createServer((req, res) => {
    const chunks: Buffer[] = [];
    req.on("data", (chunk: Buffer) => chunks.push(chunk));
    req.on("end", () => {
      const url = new URL(req.url ?? "/", "http://127.0.0.1");
      const raw = Buffer.concat(chunks).toString("utf8");
      const recorded: RecordedRequest = {
        method: req.method ?? "",
        path: url.pathname,
        query: Object.fromEntries(url.searchParams),
        body: raw ? (JSON.parse(raw) as unknown) : undefined,
      };
      const secret = req.headers["x-velmora-secret"];
      if (typeof secret === "string") recorded.secret = secret;
      requests.push(recorded);
      res.setHeader("Access-Control-Allow-Origin", "*");
      if (recorded.path === "/api/page-events" && streamRefusal) {
        res.writeHead(streamRefusal, { "Content-Type": "text/plain" }).end("unauthorized\n");
        return;
      }
      if (recorded.path === "/api/page-events") {
        res.writeHead(200, { "Content-Type": "text/event-stream", "Cache-Control": "no-cache" });
        res.write(": connected\n\n");
        streams.add(res);
        res.on("close", () => streams.delete(res));
        return;
      }
      const reply = answer(recorded);
      if (reply.hang) {
        hanging.add(res);
        return;
      }
      res.writeHead(reply.status ?? 200, { "Content-Type": reply.contentType ?? "application/json" });
      res.end(reply.body ?? "");
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;

  return {
    base: `http://127.0.0.1:${port}`,
    requests,
    streams: () => streams.size,
    push: (frame) => {
      for (const stream of streams) stream.write(frame);
    },
    refuseStreams: (status) => {
      streamRefusal = status;
    },
    dropStreams: () => {
      for (const stream of streams) stream.destroy();
    },
    close: () =>
      new Promise<void>((resolve) => {
        for (const res of [...streams, ...hanging]) res.destroy();
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

/** A port nothing listens on. */
export async function closedPortBase(): Promise<string> {
  const server = http.createServer();
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  await new Promise<void>((resolve) => server.close(() => resolve()));
  return `http://127.0.0.1:${port}`;
}
