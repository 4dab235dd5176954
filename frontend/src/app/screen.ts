// Which screen the page shows. Screens only move forward during a page's life
// (loading → sign-in → set-up → welcome → main); "Show Tutorial Again" is the
// one way back, to the welcome screen.

export type Screen = "loading" | "signin" | "setup" | "welcome" | "main";

export interface ScreenInputs {
  isInitialized: boolean;
  authLoading: boolean;
  isAuthenticated: boolean;
  loginSkipped: boolean;
  /** The program has read an account with characters. */
  isSetup: boolean;
  hasCompletedWelcome: boolean;
}

export function chooseScreen(s: ScreenInputs): Screen {
  if (!s.isInitialized || s.authLoading) return "loading";
  if (!s.isAuthenticated && !s.loginSkipped) return "signin";
  if (!s.isSetup) return "setup";
  if (!s.hasCompletedWelcome) return "welcome";
  return "main";
}
