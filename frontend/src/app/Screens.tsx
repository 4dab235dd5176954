import { useAppStore } from "@/state/appStore";
import { useAuthStore } from "@/state/authStore";
import { useOnboardingStore } from "@/state/onboardingStore";
import { LoadingState } from "@/components/Spinner";
import { SignInScreen } from "@/features/signin/SignInScreen";
import { SetupScreen } from "@/features/setup/SetupScreen";
import { WelcomeScreen } from "@/features/welcome/WelcomeScreen";
import { chooseScreen } from "./screen";
import { MainLayout } from "./MainLayout";

export function Screens() {
  const isInitialized = useAppStore((s) => s.isInitialized);
  const isSetup = useAppStore((s) => s.isSetup);
  const hasAccountData = useAppStore((s) => s.accountData !== null);
  const authLoading = useAuthStore((s) => s.isLoading);
  const isAuthenticated = useAuthStore((s) => s.isAuthenticated);
  const loginSkipped = useAuthStore((s) => s.loginSkipped);
  const hasCompletedWelcome = useOnboardingStore((s) => s.hasCompletedWelcome);

  const screen = chooseScreen({
    isInitialized,
    authLoading,
    isAuthenticated,
    loginSkipped,
    isSetup,
    hasAccountData,
    hasCompletedWelcome,
  });

  switch (screen) {
    case "loading":
      return (
        <div className="flex h-full items-center justify-center">
          <LoadingState />
        </div>
      );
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
