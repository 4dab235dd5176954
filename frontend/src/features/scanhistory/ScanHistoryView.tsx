import { ComingSoon } from "@/components/ComingSoon";

export default function ScanHistoryView() {
  return <ComingSoon title="Scan History" />;
}
