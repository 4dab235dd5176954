import { useEffect, useMemo, type ComponentPropsWithoutRef, type MouseEvent, type ReactNode } from "react";
import Markdown, { type Components, type ExtraProps } from "react-markdown";
import remarkGfm from "remark-gfm";
import { linkItemNames } from "@/features/gear";
import { wowheadData, wowheadItemURL } from "@/lib/wowhead";
import { classifyAnswerLink } from "./answerLinks";
import { openItemDetail, searchItemBrowser } from "./itemLinkActions";
import { openExternal } from "@/lib/openExternal";
import { scheduleWowheadRefresh } from "./wowheadLinks";

export interface MarkdownAnswerProps {
  /** The answer's Markdown text. */
  content: string;
  /** Turns item names into "item:" links before the Markdown is read; the item database's linker by default. */
  linkItems?: (text: string) => string;
  /** Opens the item detail panel; defaults to the Item Browser's panel. */
  onOpenItem?: (itemId: number) => void;
  /** Searches the Item Browser; defaults to the Item Browser tab. */
  onSearchItems?: (query: string) => void;
  className?: string;
}

interface TextNode {
  type: string;
  value?: string;
  children?: TextNode[];
}

function nodeText(node: TextNode | undefined): string {
  if (!node) return "";
  if (node.type === "text") return node.value ?? "";
  return (node.children ?? []).map(nodeText).join("");
}

// Links are judged by their original target in the link component, which never
// passes an address through unchecked; images are not shown at all.
const keepURL = (url: string) => url;

type AnchorProps = ComponentPropsWithoutRef<"a"> & ExtraProps;

/** An advisor answer: Markdown with item links, Item Browser searches and safe outside links. No raw HTML. */
export function MarkdownAnswer({
  content,
  linkItems = linkItemNames,
  onOpenItem = openItemDetail,
  onSearchItems = searchItemBrowser,
  className = "",
}: MarkdownAnswerProps) {
  const text = useMemo(() => linkItems(content), [linkItems, content]);
  const hasItemLinks = /\]\((?:item:|https?:\/\/[^)]*wowhead\.com)/i.test(text);

  useEffect(() => (hasItemLinks ? scheduleWowheadRefresh() : undefined), [hasItemLinks, text]);

  const components = useMemo<Components>(
    () => ({
      a: ({ href, children, node }: AnchorProps) =>
        renderLink(href, children, nodeText(node as TextNode | undefined), onOpenItem, onSearchItems),
      img: ({ alt }) => (alt ? <span>{alt}</span> : null),
      p: ({ children }) => <p className="my-2 first:mt-0 last:mb-0">{children}</p>,
      ul: ({ children }) => <ul className="my-2 list-disc space-y-1 pl-5">{children}</ul>,
      ol: ({ children }) => <ol className="my-2 list-decimal space-y-1 pl-5">{children}</ol>,
      h1: ({ children }) => <h3 className="mt-3 mb-1 font-display text-base text-accent">{children}</h3>,
      h2: ({ children }) => <h3 className="mt-3 mb-1 font-display text-base text-accent">{children}</h3>,
      h3: ({ children }) => <h4 className="mt-3 mb-1 font-semibold text-ink">{children}</h4>,
      h4: ({ children }) => <h4 className="mt-2 mb-1 font-semibold text-ink">{children}</h4>,
      strong: ({ children }) => <strong className="font-semibold text-ink">{children}</strong>,
      blockquote: ({ children }) => (
        <blockquote className="my-2 border-l-2 border-accent pl-3 text-ink-muted">{children}</blockquote>
      ),
      pre: ({ children }) => (
        <pre className="my-2 overflow-x-auto rounded border border-edge bg-page p-2 text-xs">{children}</pre>
      ),
      code: ({ children }) => <code className="rounded bg-page px-1 font-mono text-[0.85em]">{children}</code>,
      hr: () => <hr className="my-3 border-edge" />,
      table: ({ children }) => (
        <div className="my-2 overflow-x-auto">
          <table className="w-full border-collapse text-left text-xs">{children}</table>
        </div>
      ),
      th: ({ children }) => <th className="border-b border-edge px-2 py-1 font-semibold text-ink-muted">{children}</th>,
      td: ({ children }) => <td className="border-b border-edge/60 px-2 py-1 align-top">{children}</td>,
    }),
    [onOpenItem, onSearchItems],
  );

  return (
    <div className={`break-words text-sm leading-relaxed text-ink ${className}`}>
      <Markdown components={components} remarkPlugins={REMARK_PLUGINS} urlTransform={keepURL} skipHtml>
        {text}
      </Markdown>
    </div>
  );
}

// Model answers often carry tables, task lists and strike-through.
const REMARK_PLUGINS = [remarkGfm];

function renderLink(
  href: string | undefined,
  children: ReactNode,
  text: string,
  onOpenItem: (itemId: number) => void,
  onSearchItems: (query: string) => void,
) {
  const link = classifyAnswerLink(href, text);
  switch (link.kind) {
    case "item":
      return (
        <a
          href={wowheadItemURL(link.itemId)}
          data-wowhead={wowheadData(link.itemId)}
          className="font-medium text-accent underline decoration-accent/40 underline-offset-2 hover:decoration-accent"
          onClick={(e: MouseEvent) => {
            e.preventDefault();
            onOpenItem(link.itemId);
          }}
        >
          {children}
        </a>
      );
    case "search":
      return (
        <button
          type="button"
          title={`Search the Item Browser for ${link.query}`}
          className="inline cursor-pointer p-0 font-medium text-accent underline decoration-dotted underline-offset-2 hover:decoration-solid"
          onClick={() => onSearchItems(link.query)}
        >
          {children}
        </button>
      );
    case "external":
      return (
        <a
          href={link.url}
          target="_blank"
          rel="noopener noreferrer"
          className="text-accent underline underline-offset-2"
          onClick={(e: MouseEvent) => {
            e.preventDefault();
            void openExternal(link.url);
          }}
        >
          {children}
        </a>
      );
    case "text":
      return <span>{children}</span>;
  }
}
