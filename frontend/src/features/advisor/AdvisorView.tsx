import { ComingSoon } from "@/components/ComingSoon";

export default function AdvisorView() {
  return <ComingSoon title="AI Advisor" />;
}
