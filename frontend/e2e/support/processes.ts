// Child programs of the browser tests: each in a process group of its own, so
// that stopping it stops whatever it started, and tied to this process's life
// (setpriv --pdeathsig) so that a killed test run leaves nothing behind.
import { spawn } from "node:child_process";
import type { ChildProcess } from "node:child_process";
import fs from "node:fs";

export interface Program {
  readonly name: string;
  readonly child: ChildProcess;
  /** Everything it wrote so far, standard output and error together. */
  output(): string;
  /** Resolves with the first match of `pattern` in its output; rejects when it ends or time runs out. */
  waitFor(pattern: RegExp, timeoutMs: number): Promise<RegExpMatchArray>;
  stop(): Promise<void>;
}

const SETPRIV = "/usr/bin/setpriv";
const running = new Set<Program>();

// A test run that ends without its teardown (an error, Ctrl+C) still stops its programs.
function killAllNow(): void {
  for (const program of running) killGroup(program.child, "SIGKILL");
}
process.once("exit", killAllNow);

// The group outlives its leader while anything the leader started still runs.
function killGroup(child: ChildProcess, signal: NodeJS.Signals): void {
  if (child.pid === undefined) return;
  try {
    process.kill(-child.pid, signal);
  } catch {
    // Already gone.
  }
}

export function startProgram(
  name: string,
  argv: string[],
  env: NodeJS.ProcessEnv,
  logFile?: string,
): Program {
  const [file, ...args] = fs.existsSync(SETPRIV) ? [SETPRIV, "--pdeathsig", "KILL", "--", ...argv] : argv;
  const child = spawn(file!, args, { env, detached: true, stdio: ["ignore", "pipe", "pipe"] });
  const log = logFile ? fs.createWriteStream(logFile) : null;
  let text = "";
  const listeners = new Set<() => void>();
  const take = (chunk: Buffer) => {
    const piece = chunk.toString("utf8");
    log?.write(piece);
    // Enough to find start-up lines and to explain a failure.
    text = (text + piece).slice(-256 * 1024);
    for (const listener of listeners) listener();
  };
  child.stdout!.on("data", take);
  child.stderr!.on("data", take);
  const ended = new Promise<void>((resolve) => child.once("close", () => resolve()));
  child.once("close", () => {
    log?.end();
    killGroup(child, "SIGKILL");
    running.delete(program);
    for (const listener of listeners) listener();
  });

  const program: Program = {
    name,
    child,
    output: () => text,
    waitFor(pattern, timeoutMs) {
      return new Promise((resolve, reject) => {
        const check = () => {
          const match = text.match(pattern);
          if (match) return finish(() => resolve(match));
          if (child.exitCode !== null || child.signalCode !== null)
            return finish(() => reject(new Error(`${name} ended before ${pattern}:\n${text.slice(-4000)}`)));
        };
        const timer = setTimeout(
          () => finish(() => reject(new Error(`${name} did not print ${pattern} in ${timeoutMs} ms:\n${text.slice(-4000)}`))),
          timeoutMs,
        );
        const finish = (settle: () => void) => {
          clearTimeout(timer);
          listeners.delete(check);
          settle();
        };
        listeners.add(check);
        check();
      });
    },
    async stop() {
      running.delete(program);
      killGroup(child, "SIGTERM");
      const timer = setTimeout(() => killGroup(child, "SIGKILL"), 5000);
      await ended;
      clearTimeout(timer);
    },
  };
  running.add(program);
  return program;
}
