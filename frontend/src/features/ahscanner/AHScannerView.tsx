import { ComingSoon } from "@/components/ComingSoon";

export default function AHScannerView() {
  return <ComingSoon title="AH Scanner" />;
}
