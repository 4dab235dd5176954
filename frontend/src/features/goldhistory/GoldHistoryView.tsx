import { ComingSoon } from "@/components/ComingSoon";

export default function GoldHistoryView() {
  return <ComingSoon title="Gold History" />;
}
