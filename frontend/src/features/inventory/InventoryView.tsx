import { ComingSoon } from "@/components/ComingSoon";

export default function InventoryView() {
  return <ComingSoon title="Inventory" />;
}
