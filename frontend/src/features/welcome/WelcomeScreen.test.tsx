import { beforeEach, describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useOnboardingStore } from "@/state/onboardingStore";
import { resetStores } from "@/app/testStores";
import { WelcomeScreen } from "./WelcomeScreen";

beforeEach(resetStores);

describe("welcome screen", () => {
  it("shows the four features", () => {
    render(<WelcomeScreen />);
    expect(screen.getByText("Your AI-powered companion for WoW TBC Classic. Here's what you can do:")).toBeInTheDocument();
    for (const [title, text] of [
      ["AH Scanner", "Track auction house prices and spot deals"],
      ["AI Advisor", "Ask questions about gold-making, gearing, and more"],
      ["Gear Advisor", "Get BiS recommendations for your characters"],
      ["Crowd Data", "See what other players are paying on your realm"],
    ]) {
      expect(screen.getByRole("heading", { name: title })).toBeInTheDocument();
      expect(screen.getByText(text!)).toBeInTheDocument();
    }
  });

  it.each([
    ["Get Started", true, false],
    ["Skip Tour", true, true],
  ])("%s stores welcome=%s tour=%s", async (button, welcome, tour) => {
    render(<WelcomeScreen />);
    await userEvent.click(screen.getByRole("button", { name: button }));
    expect(useOnboardingStore.getState()).toMatchObject({ hasCompletedWelcome: welcome, hasCompletedTour: tour });
    expect(JSON.parse(localStorage.getItem("velmora-onboarding")!)).toEqual({ hasCompletedWelcome: welcome, hasCompletedTour: tour });
  });
});
