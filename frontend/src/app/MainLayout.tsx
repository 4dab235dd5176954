import { UpdateBanner } from "@/features/update/UpdateBanner";
import { useGuidedTour } from "@/features/tour/useGuidedTour";
import { SettingsDialog } from "@/features/settings";
import { AddonBanner } from "./AddonBanner";
import { WipeBanner } from "./WipeBanner";
import { Header } from "./Header";
import { Dashboard } from "./Dashboard";

export function MainLayout() {
  useGuidedTour();
  return (
    <div className="flex h-full flex-col overflow-hidden">
      <UpdateBanner />
      <AddonBanner />
      <WipeBanner />
      <Header />
      <Dashboard />
      <SettingsDialog />
    </div>
  );
}
