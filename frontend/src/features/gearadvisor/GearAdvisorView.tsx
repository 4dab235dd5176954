import { ComingSoon } from "@/components/ComingSoon";

export default function GearAdvisorView() {
  return <ComingSoon title="Gear Advisor" />;
}
