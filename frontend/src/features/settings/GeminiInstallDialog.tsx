import { useEffect, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { CircleAlert, CircleCheck } from "lucide-react";
import { call, errorText } from "@/bridge";
import { Button } from "@/components/Button";
import { Dialog } from "@/components/Dialog";
import { Spinner } from "@/components/Spinner";
import { openExternal } from "@/lib/openExternal";
import { queries } from "@/state/queries";

export const NODE_DOWNLOAD_URL = "https://nodejs.org/en/download";

export type GeminiInstallStep =
  | { kind: "idle" }
  | { kind: "installing" }
  | { kind: "needsAuth" }
  | { kind: "signingIn" }
  | { kind: "done"; message: string }
  | { kind: "needsNode"; message: string }
  | { kind: "failed"; message: string };

const AUTH_OPENED =
  "A terminal window has been opened. Complete the Google sign-in there, then close it. The app will auto-detect Gemini CLI.";

interface GeminiInstallDialogProps {
  open: boolean;
  onClose: () => void;
}

/** Installs the Gemini CLI through the program and walks the user through its Google sign-in. */
export function GeminiInstallDialog({ open, onClose }: GeminiInstallDialogProps) {
  const client = useQueryClient();
  const [step, setStep] = useState<GeminiInstallStep>({ kind: "idle" });

  useEffect(() => {
    if (open) setStep({ kind: "idle" });
  }, [open]);

  const busy = step.kind === "installing" || step.kind === "signingIn";
  // An install cannot be cancelled; the dialog stays until its answer arrives.
  const close = () => {
    if (!busy) onClose();
  };

  const install = async () => {
    setStep({ kind: "installing" });
    try {
      const result = await call("InstallGeminiCLI");
      if (result?.success && result.needsAuth) setStep({ kind: "needsAuth" });
      else if (result?.success) setStep({ kind: "done", message: result.message || "Gemini CLI is ready!" });
      else if (result?.needsNodeJS) setStep({ kind: "needsNode", message: result.message });
      else setStep({ kind: "failed", message: result?.message || "Installation failed." });
    } catch (e) {
      setStep({ kind: "failed", message: errorText(e) });
    }
  };

  const signIn = async () => {
    setStep({ kind: "signingIn" });
    try {
      await call("AuthGeminiCLI");
      setStep({ kind: "done", message: AUTH_OPENED });
    } catch (e) {
      setStep({ kind: "failed", message: errorText(e) });
    }
  };

  const finish = () => {
    // The new CLI counts as installed in the provider list.
    void client.invalidateQueries({ queryKey: queries.providers().queryKey });
    onClose();
  };

  return (
    <Dialog
      open={open}
      onClose={close}
      title="Install Gemini CLI"
      closeLabel="Close the installer"
      widthClass="max-w-md"
      footer={footer()}
    >
      <div className="flex flex-col gap-3 text-sm text-ink">{body()}</div>
    </Dialog>
  );

  function body() {
    switch (step.kind) {
      case "idle":
        return (
          <>
            <p>
              Gemini CLI provides high-quality AI responses for free using Google's Gemini 2.0 Flash model. Only requires
              a Google account.
            </p>
            <p className="text-ink-muted">Requires Node.js. If not installed, we'll try to install it automatically.</p>
          </>
        );
      case "installing":
        return (
          <div role="status" className="flex flex-col items-center gap-2 py-4 text-center">
            <Spinner className="h-6 w-6 text-accent" />
            <p className="font-medium">Installing Gemini CLI...</p>
            <p className="text-ink-muted">This may take a minute.</p>
          </div>
        );
      case "needsAuth":
      case "signingIn":
        return (
          <p className="flex items-start gap-2">
            <CircleCheck aria-hidden className="mt-0.5 h-4 w-4 shrink-0 text-good" />
            Gemini CLI installed! Sign in with your Google account to activate.
          </p>
        );
      case "done":
        return (
          <p role="status" className="flex items-start gap-2">
            <CircleCheck aria-hidden className="mt-0.5 h-4 w-4 shrink-0 text-good" />
            {step.message}
          </p>
        );
      case "needsNode":
        return (
          <div role="alert" className="flex flex-col gap-2">
            <p className="flex items-start gap-2">
              <CircleAlert aria-hidden className="mt-0.5 h-4 w-4 shrink-0 text-warn" />
              {step.message}
            </p>
            <p className="text-ink-muted">
              <a
                href={NODE_DOWNLOAD_URL}
                target="_blank"
                rel="noopener noreferrer"
                className="text-accent underline underline-offset-2"
                onClick={(e) => {
                  e.preventDefault();
                  void openExternal(NODE_DOWNLOAD_URL);
                }}
              >
                Download Node.js
              </a>
              , then restart the app and try again.
            </p>
          </div>
        );
      case "failed":
        return (
          <p role="alert" className="flex items-start gap-2 break-words">
            <CircleAlert aria-hidden className="mt-0.5 h-4 w-4 shrink-0 text-bad" />
            {step.message}
          </p>
        );
    }
  }

  function footer() {
    switch (step.kind) {
      case "idle":
        return (
          <Button variant="primary" onClick={() => void install()}>
            Begin Installation
          </Button>
        );
      case "installing":
        return null;
      case "needsAuth":
      case "signingIn":
        return (
          <Button variant="primary" disabled={step.kind === "signingIn"} onClick={() => void signIn()}>
            {step.kind === "signingIn" ? <Spinner /> : null}
            Sign in with Google
          </Button>
        );
      case "done":
        return (
          <Button variant="primary" onClick={finish}>
            Done
          </Button>
        );
      case "needsNode":
      case "failed":
        return <Button onClick={onClose}>Close</Button>;
    }
  }
}
