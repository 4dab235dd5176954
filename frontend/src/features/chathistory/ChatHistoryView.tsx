import { ComingSoon } from "@/components/ComingSoon";

export default function ChatHistoryView() {
  return <ComingSoon title="Chat History" />;
}
