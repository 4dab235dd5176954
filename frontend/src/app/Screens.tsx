import { useQuery } from "@tanstack/react-query";
import { useAppStore } from "@/state/appStore";
import { useAuthStore } from "@/state/authStore";
import { useOnboardingStore } from "@/state/onboardingStore";
import { hasCharacters } from "@/state/account";
import { queries } from "@/state/queries";
import { LoadingState } from "@/components/Spinner";
import { SignInScreen } from "@/features/signin/SignInScreen";
import { SetupScreen } from "@/features/setup/SetupScreen";
import { WelcomeScreen } from "@/features/welcome/WelcomeScreen";
import { chooseScreen } from "./screen";
import { MainLayout } from "./MainLayout";

export function Screens() {
  const isInitialized = useAppStore((s) => s.isInitialized);
  // The start-up reads the account first; watching it earlier would read it twice.
  return isInitialized ? <StartedScreens /> : <Loading />;
}

/** Watches the account for the page's whole life, so "data-updated" always reads it again. */
function StartedScreens() {
  const isSetup = useQuery({ ...queries.account(), select: hasCharacters }).data ?? false;
  const authLoading = useAuthStore((s) => s.isLoading);
  const isAuthenticated = useAuthStore((s) => s.isAuthenticated);
  const loginSkipped = useAuthStore((s) => s.loginSkipped);
  const hasCompletedWelcome = useOnboardingStore((s) => s.hasCompletedWelcome);

  const screen = chooseScreen({
    isInitialized: true,
    authLoading,
    isAuthenticated,
    loginSkipped,
    isSetup,
    hasCompletedWelcome,
  });

  switch (screen) {
    case "loading":
      return <Loading />;
    case "signin":
      return <SignInScreen />;
    case "setup":
      return <SetupScreen />;
    case "welcome":
      return <WelcomeScreen />;
    case "main":
      return <MainLayout />;
  }
}

function Loading() {
  return (
    <div className="flex h-full items-center justify-center">
      <LoadingState />
    </div>
  );
}
