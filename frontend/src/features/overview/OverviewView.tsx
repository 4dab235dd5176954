import { ComingSoon } from "@/components/ComingSoon";

export default function OverviewView() {
  return <ComingSoon title="Overview" />;
}
