export function App() {
  return (
    <main className="app-stage">
      <h1>Vesmaro</h1>
    </main>
  );
}
