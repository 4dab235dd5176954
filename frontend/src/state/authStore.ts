import { create } from "zustand";
import type { AuthUser } from "@/bridge";

interface AuthStoreState {
  isAuthenticated: boolean;
  user: AuthUser | null;
  isLoading: boolean;
  loginSkipped: boolean;
  signedIn: (user: AuthUser) => void;
  /** The program signed out (another service address): the page goes on without an account. */
  signedOut: () => void;
  skipLogin: () => void;
  setLoading: (isLoading: boolean) => void;
}

export const useAuthStore = create<AuthStoreState>((set) => ({
  isAuthenticated: false,
  user: null,
  isLoading: false,
  loginSkipped: false,
  signedIn: (user) => set({ isAuthenticated: true, user, isLoading: false }),
  signedOut: () => set({ isAuthenticated: false, user: null, loginSkipped: true }),
  skipLogin: () => set({ loginSkipped: true }),
  setLoading: (isLoading) => set({ isLoading }),
}));
