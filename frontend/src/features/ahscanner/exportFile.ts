// Hands an exported file to the player: in the window through the native save
// dialog, in an ordinary browser as a download. Every export goes through here.
import { toast } from "sonner";
import { bridge, call, errorText } from "@/bridge";

/** Offers `text` as a file called `name`. */
export async function exportFile(name: string, mime: string, text: string): Promise<void> {
  if (bridge().kind !== "native") {
    download(name, mime, text);
    return;
  }
  try {
    const path = await call("SaveExportFile", name, text);
    // An empty path: the player cancelled the dialog.
    if (path) toast.success("Export saved", { description: path, duration: 4000 });
  } catch (e) {
    toast.error("Could not save the export", { description: errorText(e), duration: 6000 });
  }
}

function download(name: string, mime: string, text: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: mime }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.style.display = "none";
  document.body.append(link);
  link.click();
  link.remove();
  // Some engines read the address after click() returns.
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}
