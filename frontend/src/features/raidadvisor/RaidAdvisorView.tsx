import { ComingSoon } from "@/components/ComingSoon";

export default function RaidAdvisorView() {
  return <ComingSoon title="Raid Advisor" />;
}
