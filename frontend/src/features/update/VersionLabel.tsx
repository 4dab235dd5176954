import { useEffect, useState } from "react";
import { toast } from "sonner";
import { call, errorText } from "@/bridge";
import { Spinner } from "@/components/Spinner";

/** "v1.1.5"; a click checks for a newer release (the update banner shows an offer). */
export function VersionLabel() {
  const [version, setVersion] = useState("");
  const [checking, setChecking] = useState(false);

  useEffect(() => {
    let live = true;
    call("GetAppVersion")
      .then((v) => live && setVersion(v ?? ""))
      .catch((e) => console.warn("the version could not be read", e));
    return () => {
      live = false;
    };
  }, []);

  const check = async () => {
    setChecking(true);
    try {
      const update = await call("CheckForUpdate");
      if (update && !update.available) toast.success("Velmora is up to date", { duration: 3000 });
    } catch (e) {
      toast.error("Could not check for updates", { description: errorText(e), duration: 6000 });
    } finally {
      setChecking(false);
    }
  };

  if (!version) return null;
  return (
    <button
      type="button"
      title="Check for updates"
      aria-label={`v${version}, Check for updates`}
      onClick={() => void check()}
      disabled={checking}
      className="inline-flex max-w-full items-center gap-1 rounded px-1 text-[11px] tabular-nums text-ink-faint transition-colors hover:text-accent disabled:cursor-wait"
    >
      {checking ? <Spinner className="h-3 w-3" /> : null}
      <span className="truncate">{"v" + version}</span>
    </button>
  );
}
