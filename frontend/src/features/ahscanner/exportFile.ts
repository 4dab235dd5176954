// Hands an exported file to the player. In the browser this is a download; the
// window will offer its own save dialog here, so every export goes through this one function.

/** Offers `text` as a file called `name`. */
export function exportFile(name: string, mime: string, text: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: mime }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.style.display = "none";
  document.body.append(link);
  link.click();
  link.remove();
  // Some engines read the address after click() returns.
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}
