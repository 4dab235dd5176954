import { ComingSoon } from "@/components/ComingSoon";

export default function GamePlanView() {
  return <ComingSoon title="Game Plan" />;
}
