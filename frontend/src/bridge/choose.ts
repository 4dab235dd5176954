import type { Bridge } from "./bridge";

export async function chooseBridge(): Promise<Bridge> {
  throw new Error("bridge choice not built yet");
}
