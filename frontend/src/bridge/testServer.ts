// For the bridge tests: a real HTTP server on a loopback port that records
// every request and answers from a function, plus an event stream, and an
// EventSource built on fetch (jsdom has none).
import http from "node:http";
import type { AddressInfo } from "node:net";
import type { EventSourceLike } from "./http";

export interface RecordedRequest {
  method: string;
  path: string;
  query: Record<string, string>;
  /** The parsed JSON body; undefined when the request had none. */
  body: unknown;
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
  /** Open /api/events streams. */
  streams: () => number;
  push: (frame: string) => void;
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
      requests.push(recorded);
      res.setHeader("Access-Control-Allow-Origin", "*");
      if (recorded.path === "/api/events") {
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

/** The named events of a server-sent event stream, read with fetch. */
export class FetchEventSource implements EventSourceLike {
  static readonly opened: FetchEventSource[] = [];
  closed = false;
  private readonly listeners = new Map<string, Set<() => void>>();
  private readonly controller = new AbortController();

  constructor(readonly url: string) {
    FetchEventSource.opened.push(this);
    void this.read();
  }

  addEventListener(type: string, listener: () => void): void {
    if (!this.listeners.has(type)) this.listeners.set(type, new Set());
    this.listeners.get(type)!.add(listener);
  }

  close(): void {
    this.closed = true;
    this.controller.abort();
  }

  private async read(): Promise<void> {
    try {
      const response = await fetch(this.url, { signal: this.controller.signal });
      const reader = response.body!.getReader();
      const decoder = new TextDecoder();
      let buffer = "";
      for (;;) {
        const { value, done } = await reader.read();
        if (done) return;
        buffer += decoder.decode(value, { stream: true });
        for (let end = buffer.indexOf("\n\n"); end >= 0; end = buffer.indexOf("\n\n")) {
          const frame = buffer.slice(0, end);
          buffer = buffer.slice(end + 2);
          const name = /^event: ?(.*)$/m.exec(frame)?.[1];
          if (name) for (const listener of this.listeners.get(name) ?? []) listener();
        }
      }
    } catch {
      // Closed by the bridge or by the server going away.
    }
  }
}
