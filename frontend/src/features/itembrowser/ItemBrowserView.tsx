import { ComingSoon } from "@/components/ComingSoon";

export default function ItemBrowserView() {
  return <ComingSoon title="Item Browser" />;
}
