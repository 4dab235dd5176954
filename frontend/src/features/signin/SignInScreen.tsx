import { useEffect, useRef, useState } from "react";
import { LogIn } from "lucide-react";
import { call, errorText } from "@/bridge";
import { useAuthStore } from "@/state/authStore";
import { Button } from "@/components/Button";
import { Spinner } from "@/components/Spinner";
import { ScreenFrame } from "@/components/ScreenFrame";
import { signInURL } from "./signInURL";

// The browser sign-in finishes with the "auth-callback" event; give up waiting after this.
const SIGN_IN_WAIT_MS = 30_000;

export function SignInScreen() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(timer.current), []);

  const signIn = async () => {
    setBusy(true);
    setError(null);
    try {
      const [apiURL, deviceId] = await Promise.all([call("GetAPIURL"), call("GetDeviceID")]);
      if (!apiURL) throw new Error("The sign-in service address is not known.");
      await call("OpenAuthURL", signInURL(apiURL, deviceId ?? ""));
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setBusy(false), SIGN_IN_WAIT_MS);
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  return (
    <ScreenFrame title="Velmora" subtitle="AI-powered gold-making advisor for WoW TBC Classic">
      <div className="flex flex-col gap-4">
        <Button variant="primary" className="w-full !py-2.5" onClick={() => void signIn()} disabled={busy}>
          {busy ? <Spinner className="h-4 w-4" /> : <LogIn aria-hidden className="h-4 w-4" />}
          {busy ? "Signing in..." : "Sign in with Google"}
        </Button>
        {error ? (
          <p role="alert" className="-mt-1 break-words text-center text-sm text-bad">
            {error}
          </p>
        ) : null}
        <div className="flex items-center gap-3 text-xs text-ink-faint" aria-hidden>
          <span className="h-px flex-1 bg-edge" />
          or
          <span className="h-px flex-1 bg-edge" />
        </div>
        <Button className="w-full !py-2.5" onClick={() => useAuthStore.getState().skipLogin()}>
          Continue without signing in
        </Button>
        <p className="text-center text-xs leading-relaxed text-ink-faint">
          Signing in enables cloud sync of your characters and prices, and crowd prices from other players.
        </p>
      </div>
    </ScreenFrame>
  );
}
