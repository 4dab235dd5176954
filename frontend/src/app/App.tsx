export function App() {
  return <div className="p-8 font-display text-3xl">Velmora</div>;
}
