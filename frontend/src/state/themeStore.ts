import { create } from "zustand";
import { readString, writeString } from "./storage";

export type Theme = "dark" | "light";
export const THEME_KEY = "velmora-theme";

function storedTheme(): Theme {
  return readString(THEME_KEY) === "light" ? "light" : "dark";
}

/** Sets or removes the "dark" class on the root element. */
export function applyTheme(theme: Theme): void {
  document.documentElement.classList.toggle("dark", theme === "dark");
}

interface ThemeState {
  theme: Theme;
  setTheme: (theme: Theme) => void;
  toggleTheme: () => void;
}

export const useThemeStore = create<ThemeState>((set, get) => ({
  theme: storedTheme(),
  setTheme: (theme) => {
    writeString(THEME_KEY, theme);
    applyTheme(theme);
    set({ theme });
  },
  toggleTheme: () => get().setTheme(get().theme === "dark" ? "light" : "dark"),
}));
